/*
 * Turns an address into an argument vector and spawns the opener with it. openUrl asks
 * argumentsFor, which tries the web address test first and then the file route: filePath decodes
 * the text, allowedLocalFile resolves it and compares it with the allowed folders, and fileAddress
 * encodes the result again. An empty vector is how a refusal travels back to openUrl. Folders have
 * to be added before the call that needs them; with none added, file addresses are refused.
 */
#include "engine/browser/BrowserOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/system/Log.h"

extern char** environ;

namespace stage {

namespace {

// `prefix` must be lower case: only `text` is folded, so a capital in the prefix would never
// match.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The absolute path a file: address names, escapes decoded; nullopt when it is malformed,
// names another host, carries a query or fragment, or decodes to control characters.
std::optional<std::string> filePath(std::string_view address) {
    if (!startsWithNoCase(address, "file:")) return std::nullopt;
    std::string_view rest = address.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // Drops the nine letters of "localhost" but keeps the slash, so "localhost/p" becomes "/p"
        // and passes the next test.
        if (startsWithNoCase(rest, "localhost/")) rest.remove_prefix(9);
        if (rest.empty() || rest[0] != '/') return std::nullopt;  // another host
    }
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(rest[i]);
        // Tests the raw text only. An escaped "%3F" or "%20" gets past this and puts a real '?' or
        // space in the path.
        if (c <= 0x20 || c == 0x7f || c == '?' || c == '#') return std::nullopt;
        if (c != '%') {
            path += static_cast<char>(c);
            continue;
        }
        // Both digits must exist before they are read: in "/%4" the index i + 2 equals the size,
        // so hi is -1 and the address is rejected. "%41" gives 4 * 16 + 1 = 65, 'A'.
        const int hi = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(rest[i + 2]) : -1;
        if (lo < 0) return std::nullopt;
        const auto decoded = static_cast<unsigned char>(hi * 16 + lo);
        // Includes "%00", which would end the path early wherever it is used as a C string.
        if (decoded < 0x20 || decoded == 0x7f) return std::nullopt;
        path += static_cast<char>(decoded);
        i += 2;
    }
    return path;
}

// `path` is `folder` itself or lies below it (both canonical).
bool isInside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    // Root needs its own case: in "/etc" the character at index 1 is 'e', so the separator test
    // below would fail.
    if (folder == "/") return true;
    // The separator test keeps a sibling with the same beginning out: for folder "/srv/docs", the
    // path "/srv/docs2/a" has '2' at index 9, not '/'.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

}  // namespace

BrowserOpener::BrowserOpener(std::string opener, LogSink log)
    : opener_(std::move(opener)), log_(std::move(log)) {}

void BrowserOpener::allowLocalFolder(std::string folder) {
    localFolders_.push_back(std::move(folder));
}

std::optional<std::string> BrowserOpener::allowedLocalFile(std::string_view address) const {
    const std::optional<std::string> path = filePath(address);
    if (!path) return std::nullopt;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Canonical: "..", "." and every symlink resolved, so the check below sees where the
    // file really is.
    const fs::path file = fs::canonical(*path, ec);
    // A missing file fails in canonical and sets ec; directories and devices fail the second test.
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    for (const std::string& folder : localFolders_) {
        // Resolved on each call, so a folder created or relinked after allowLocalFolder counts as
        // it is now. Both sides must be canonical for a plain text comparison to mean anything.
        const fs::path root = fs::canonical(folder, ec);
        if (ec) continue;
        if (isInside(file.string(), root.string())) return file.string();
    }
    return std::nullopt;
}

std::string BrowserOpener::fileAddress(const std::string& absolutePath) {
    return "file://" + percentEncode(absolutePath, "/");
}

std::string BrowserOpener::percentEncode(std::string_view text, std::string_view alsoPlain) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would make c >> 4 a negative index into kHex. Byte 0xE9
    // becomes "%E9".
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           alsoPlain.find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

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
    // Checks the whole address, not just the host. Bytes from 0x80 up are let through.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

std::vector<std::string> BrowserOpener::argumentsFor(std::string_view address) const {
    if (isOpenableAddress(address)) return {opener_, std::string(address)};
    if (auto file = allowedLocalFile(address)) return {opener_, fileAddress(*file)};
    return {};
}

void BrowserOpener::log(const std::string& line) const {
    if (log_) {
        log_(line);
    } else {
        // Passed as an argument, not as the format, since a logged address may contain '%'.
        logWarning("%s", line.c_str());
    }
}

BrowserOpener::OpenResult BrowserOpener::openUrl(std::string_view address) {
    std::vector<std::string> args = argumentsFor(address);
    if (args.empty()) {
        log("browser: refused to open \"" + std::string(address) +
            "\" (only http and https addresses and the app's own pages are opened)");
        return OpenResult::Refused;
    }
    // The pointers refer to the strings in args, so args must stay alive and unchanged until the
    // spawn returns. The closing null marks the end of the vector.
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
    // The spawn functions return the error number rather than setting errno, hence strerror(rc).
    if (rc != 0) {
        log("browser: could not start " + opener_ + ": " + std::strerror(rc));
        return OpenResult::SpawnFailed;
    }
    // pid is captured by value because the thread outlives this call.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // Says only that the process was started; the opener's exit status is collected and dropped.
    return OpenResult::Started;
}

}  // namespace stage
