/*
 * Turns paths relative to one process-wide root into filesystem paths and reads whole files.
 * read() and exists() both go through fullPath(), whose empty result marks a refused path, so each
 * tests for it before touching the disk.
 */
#include "engine/system/AssetFiles.h"

#include <sys/stat.h>

#include <cstdio>

namespace stage {
namespace {

std::string& rootStorage() {
    static std::string root = ".";
    return root;
}

// Refuse absolute paths and any ".." segment so a path built from data cannot
// leave the asset tree.
bool staysInside(std::string_view rel) {
    if (rel.empty() || rel.front() == '/') return false;
    // Segments are compared whole: "a/../b" fails on its middle piece, while "a..b/c" passes.
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        if (rel.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// Trailing slashes go because fullPath() adds its own, so "data//" becomes "data"; a lone "/" is
// kept.
void AssetFiles::setRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    rootStorage() = root.empty() ? std::string(".") : std::move(root);
}

const std::string& AssetFiles::root() {
    return rootStorage();
}

std::string AssetFiles::fullPath(std::string_view relative) {
    if (!staysInside(relative)) return {};
    std::string out = rootStorage();
    out += '/';
    out += relative;
    return out;
}

std::optional<std::string> AssetFiles::read(std::string_view relative) {
    std::string path = fullPath(relative);
    if (path.empty()) return std::nullopt;
    return readWholeFile(path);
}

bool AssetFiles::exists(std::string_view relative) {
    std::string path = fullPath(relative);
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    std::string data;
    char buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // fread() returns 0 both at the end and on an error, so the error flag decides whether data is
    // complete. It has to be read before fclose().
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return data;
}

}  // namespace stage
