/*
 * Builds one JSON object per event and appends it as a line to path_. The file is opened and
 * closed for each line, so nothing is buffered between calls and a renamed log is simply followed
 * by a new one.
 */
#include "host/ScreenLog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/json/JsonOut.h"

namespace host {

namespace fs = std::filesystem;

std::string ScreenLog::defaultPath(const std::string& dataDir, bool dataDirMoved) {
    if (dataDirMoved) return dataDir + "/screens.log";
    // Relative XDG values are ignored, as the XDG rules ask.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/kiraru/screens.log";
    // With HOME unset or empty the log goes under the current directory.
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/state/kiraru/screens.log";
}

void ScreenLog::startSession() {
    kiraru::json::Writer j;
    j.beginObject().field("time", static_cast<long long>(clock_.now()));
    j.field("event", "session_start").endObject();
    append(j.str());
}

void ScreenLog::sendScreenView(const std::string& screenName) {
    kiraru::json::Writer j;
    j.beginObject().field("time", static_cast<long long>(clock_.now()));
    j.field("event", "screen_view").field("screen", screenName).endObject();
    append(j.str());
}

void ScreenLog::append(const std::string& line) {
    std::error_code ec;
    const fs::path file(path_);
    fs::create_directories(file.parent_path(), ec);
    // The new line and its newline count too: 1048570 bytes plus a 60-character line makes
    // 1048631, over 1048576, so the old file is renamed first. A missing file sets ec and skips
    // the rename.
    if (fs::file_size(file, ec) + line.size() + 1 > kMaxBytes && !ec) {
        fs::rename(file, path_ + ".1", ec);
    }
    // A log that cannot be written costs the app nothing.
    if (FILE* f = std::fopen(path_.c_str(), "ae")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

}  // namespace host
