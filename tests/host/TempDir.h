/*
 * Gives a test a folder whose name ends in the process id, so test programs running side by side
 * do not share it.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

// A fresh folder under the build tree, removed afterwards.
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
        // Errors are dropped, since an exception leaving a destructor would end the program.
        std::filesystem::remove_all(path, ec);
    }
    std::string str() const { return path.string(); }
};
