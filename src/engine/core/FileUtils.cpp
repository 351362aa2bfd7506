/*
 * Resolves file names along an ordered list of folders and reads whole files. Folder paths pass
 * through withSlash when they are stored, so a lookup can join folder and name by plain
 * concatenation. Reading goes through the same lookup.
 */
#include "engine/core/FileUtils.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace stage {

namespace {

// Follows symbolic links, as stat does; folders and missing paths both give false.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string withSlash(std::string path) {
    if (path.empty()) return "./";
    if (path.back() != '/') path += '/';
    return path;
}

}  // namespace

void FileUtils::setSearchPaths(std::vector<std::string> paths) {
    searchPaths_.clear();
    for (auto& p : paths) searchPaths_.push_back(withSlash(std::move(p)));
}

void FileUtils::addSearchPath(std::string path, bool front) {
    path = withSlash(std::move(path));
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), std::move(path));
    } else {
        searchPaths_.push_back(std::move(path));
    }
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    if (name.front() == '/') return isRegularFile(name) ? name : std::string();
    // The first folder that has the file wins, so front entries override later ones. Failing
    // those, a relative name is tried against the working directory.
    for (const auto& dir : searchPaths_) {
        std::string candidate = dir + name;
        if (isRegularFile(candidate)) return candidate;
    }
    return isRegularFile(name) ? name : std::string();
}

std::optional<std::string> FileUtils::getContents(const std::string& name) const {
    const std::string path = fullPathForFilename(name);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    // An empty file gives an empty string, which differs from nullopt.
    return std::move(out).str();
}

void FileUtils::setWritablePath(std::string path) {
    writablePath_ = withSlash(std::move(path));
}

}  // namespace stage
