#include "engine/browser/BrowserOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "engine/system/Log.h"

extern char** environ;

namespace stage {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

BrowserOpener::BrowserOpener(std::string opener, LogSink log)
    : opener_(std::move(opener)), log_(std::move(log)) {}

bool BrowserOpener::isOpenableAddress(std::string_view address) {
    size_t rest = 0;
    if (startsWithNoCase(address, "http://")) {
        rest = 7;
    } else if (startsWithNoCase(address, "https://")) {
        rest = 8;
    } else {
        return false;
    }
    // A host must follow the scheme: "https://" alone or "https:///path" opens nothing useful.
    if (rest >= address.size() || address[rest] == '/' || address[rest] == '?' ||
        address[rest] == '#') {
        return false;
    }
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

std::vector<std::string> BrowserOpener::argumentsFor(std::string_view address) const {
    return {opener_, std::string(address)};
}

void BrowserOpener::log(const std::string& line) const {
    if (log_) {
        log_(line);
    } else {
        logWarning("%s", line.c_str());
    }
}

BrowserOpener::OpenResult BrowserOpener::openUrl(std::string_view address) {
    if (!isOpenableAddress(address)) {
        log("browser: refused to open \"" + std::string(address) +
            "\" (only http and https addresses are opened)");
        return OpenResult::Refused;
    }
    std::vector<std::string> args = argumentsFor(address);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser must not read our terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    pid_t pid = 0;
    const bool searchPath = opener_.find('/') == std::string::npos;
    int rc = searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                        : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        log("browser: could not start " + opener_ + ": " + std::strerror(rc));
        return OpenResult::SpawnFailed;
    }
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return OpenResult::Started;
}

}  // namespace stage
