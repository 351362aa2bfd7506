#pragma once
// A fresh folder under the build tree for one test, removed afterwards. The process id in its
// name keeps CTest's parallel runs apart.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace kiraru::test {

struct TempDir {
    std::filesystem::path path;
    // A folder of its own for each one made in this process.
    TempDir() : TempDir("tmp-" + std::to_string(counter()++)) {}
    explicit TempDir(const std::string& name) {
        path = std::filesystem::path(KIRARU_BINARY_DIR) / "test-tmp" /
               (name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string str() const { return path.string(); }
    // The path of `rel` inside the folder (two spellings, one result).
    std::string operator/(const std::string& rel) const { return (path / rel).string(); }
    std::string file(const std::string& rel) const { return (path / rel).string(); }

  private:
    static std::atomic<int>& counter() {
        static std::atomic<int> n{0};
        return n;
    }
};

}  // namespace kiraru::test
