#include "host/pictures/PicturesFolder.h"

#include <cstdlib>
#include <fstream>

namespace host {

namespace {

// The quoted value of one `XDG_PICTURES_DIR="..."` line: "$HOME/..." or an absolute path,
// backslash escapes as the shell reads them inside double quotes.
std::string parseValue(const std::string& line, const std::string& home) {
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close <= open) return {};
    std::string raw = line.substr(open + 1, close - open - 1);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
    }
    if (value.rfind("$HOME", 0) == 0) {
        std::string rest = value.substr(5);
        if (!rest.empty() && rest[0] != '/') return {};
        while (!rest.empty() && rest.back() == '/') rest.pop_back();
        if (rest.empty()) return {};  // $HOME itself: switched off
        return home + rest;
    }
    if (value.empty() || value[0] != '/') return {};
    return value;
}

}  // namespace

std::string picturesFolder(const std::string& home, const std::string& configHome) {
    if (home.empty()) return {};
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    const std::string config =
        configHome.empty() || configHome[0] != '/' ? home + "/.config" : configHome;
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line, found;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (line.compare(start, 17, "XDG_PICTURES_DIR=") != 0) continue;
        found = parseValue(line.substr(start + 17), home);
    }
    return found.empty() ? home + "/Pictures" : found;
}

std::string picturesFolder() {
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return picturesFolder(home ? home : "", config ? config : "");
}

}  // namespace host
