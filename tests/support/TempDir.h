#pragma once
// A fresh folder under the build tree for one test, removed afterwards. The process id in its
// name keeps CTest's parallel runs apart.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kiraru::test {

struct TempDir {
    std::filesystem::path path;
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
    std::string operator/(const std::string& rel) const { return (path / rel).string(); }
};

}  // namespace kiraru::test
