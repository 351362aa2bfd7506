/*
 * Picks the data folder and builds paths in it. resolveDataDir() takes the first usable source in
 * a fixed order, settingsPath() adds the database name, and makeDirectories() creates the folder;
 * the first two touch no files.
 */
#include "engine/storage/DataDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace stage {
namespace {

// An unset variable and an empty one look the same to callers.
std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// Falls back to the password database, then to the current folder.
std::string homeDir() {
    std::string home = envValue("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return ".";
}

}  // namespace

std::string resolveDataDir(std::string_view override) {
    if (!override.empty()) return std::string(override);
    if (std::string dir = envValue("KIRARU_DATA_DIR"); !dir.empty()) return dir;
    if (std::string xdg = envValue("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') {
        return xdg + "/kiraru";
    }
    return homeDir() + "/.local/share/kiraru";
}

std::string settingsPath(std::string_view dataDir) {
    std::string path(dataDir);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    path += "/settings.db";
    return path;
}

bool makeDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Searching from pos + 1 skips a leading slash: "/a/b" tries "/a", then "/a/b".
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        std::string part = dir.substr(0, pos);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST also comes from a plain file, so the result is checked again.
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace stage
