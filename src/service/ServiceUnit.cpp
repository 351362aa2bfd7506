/*
 * Builds the service's command line, writes it into a systemd user unit or a desktop autostart
 * entry, and takes such files away again. ServiceCommand::argv() supplies the words, joinQuoted()
 * runs them through the quoting of the chosen format, and the text builders wrap the result. The
 * files themselves are the record of an installation: installedMethod() and uninstall() look at
 * the same paths that install() writes. Those paths come from the environment, so another
 * XDG_CONFIG_HOME or HOME leads to another installation.
 */
#include "service/ServiceUnit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/storage/DataDir.h"
#include "service/Spawn.h"

namespace service {

namespace {
// Unset and empty variables come out alike, as an empty string.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

bool hasControl(const std::string& s) {
    // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and
    // pass for control characters.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    // Whatever makes stat() fail counts as absent, a dangling symbolic link included.
    return ::stat(path.c_str(), &st) == 0;
}

// Writes via a temporary file and rename, so a crash leaves the old file or the new one.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string* error) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    if (!stage::makeDirectories(dir)) {
        *error = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    // Kept in the target's own directory because rename() replaces a file atomically only within
    // one file system.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Pushes buffered text out now, so that a full disk shows in the stream's state before the
        // old file is replaced.
        out.flush();
        if (!out) {
            *error = "cannot write " + tmp;
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Joins the quoted words with single spaces. The quote callback gets the word and whether it is
// the first, which is the program's name; one word it refuses makes the whole line fail, so no
// shortened command is ever returned.
template <typename Quote>
std::optional<std::string> joinQuoted(const ServiceCommand& command, Quote quote) {
    std::string line;
    bool first = true;
    for (const std::string& arg : command.argv()) {
        auto q = quote(arg, first);
        first = false;
        if (!q) return std::nullopt;
        if (!line.empty()) line += ' ';
        line += *q;
    }
    return line;
}

// The error text is filled only when systemctl cannot be started. If it runs and exits with
// another status than 0, the text stays empty and its own messages go to this process's standard
// error.
int systemctlUser(const std::string& systemctl, std::vector<std::string> args, std::string* error) {
    std::vector<std::string> argv = {systemctl, "--user"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, nullptr, error);
}
}  // namespace

// Works for paths that do not exist yet: weakly_canonical() resolves the existing front part and
// normalizes the rest. If that fails, the absolute path is only tidied as text, and if even the
// current directory is unknown, the input comes back unchanged. Trailing slashes go, so "/data/"
// and "/data" give the same string, while "/" stays.
std::string absoluteCanonical(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) return path;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(p, ec);
    std::string text = (ec ? p.lexically_normal() : canonical).string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The program comes first, as joinQuoted() relies on; the app command stays one word even when it
// contains spaces.
std::vector<std::string> ServiceCommand::argv() const {
    std::vector<std::string> v = {binary};
    // None given: the service's own defaults, which it makes absolute itself.
    if (!dataDir.empty()) v.insert(v.end(), {"--data-dir", dataDir});
    if (!assetDir.empty()) v.insert(v.end(), {"--assets", assetDir});
    if (!appCommand.empty()) {
        v.push_back("--app-command");
        v.push_back(appCommand);
    }
    return v;
}

std::string userConfigDir() {
    std::string xdg = env("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG base directory specification asks.
    if (!xdg.empty() && xdg.front() == '/') return xdg;
    std::string home = env("HOME");
    return (home.empty() ? std::string(".") : home) + "/.config";
}

std::string unitFilePath() {
    return userConfigDir() + "/systemd/user/" + kUnitName;
}

std::string autostartFilePath() {
    return userConfigDir() + "/autostart/kiraru-alarmd.desktop";
}

bool hasSystemdUserSession() {
    const std::string runtime = env("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    struct stat st {};
    // The path must be a socket; a plain file or directory of that name does not count.
    return ::stat((runtime + "/systemd/private").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Looks only for the files: it does not tell whether the unit is enabled or the service is
// running.
std::optional<InstallMethod> installedMethod() {
    if (fileExists(unitFilePath())) return InstallMethod::Systemd;
    if (fileExists(autostartFilePath())) return InstallMethod::Autostart;
    return std::nullopt;
}

// Quotes are added even where the word needs none, which keeps an empty argument or one with
// spaces a single word. As an argument, 50%$x becomes "50%%$$x"; as the executable, its "$" stays
// single.
std::optional<std::string> quoteForSystemd(const std::string& arg, bool executable) {
    if (hasControl(arg)) return std::nullopt;
    if (executable && arg.find_first_of("\"'\\") != std::string::npos) return std::nullopt;
    // Double quotes with C-style escapes; "%" starts a specifier and "$" a variable.
    std::string out = "\"";
    for (char c : arg) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '%':
                out += "%%";
                break;
            case '$':
                out += executable ? "$" : "$$";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// The two passes must run in this order, since the second doubles the backslashes the first one
// adds. For a$b the first pass gives "a\$b" and the second "a\\$b"; a single backslash in the
// argument ends up as four.
std::optional<std::string> quoteForDesktopExec(const std::string& arg) {
    if (hasControl(arg)) return std::nullopt;
    // Inside double quotes, " ` $ \ take a backslash; then the value as a whole is a string
    // whose own escaping doubles every backslash; "%" is a field code unless doubled.
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '%') {
            out += "%%";
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unitFileText(const ServiceCommand& command) {
    // Only the first word is quoted as the executable, where "$" is literal and quotes or
    // backslashes are refused.
    auto exec = joinQuoted(
        command, [](const std::string& a, bool first) { return quoteForSystemd(a, first); });
    if (!exec) return std::nullopt;
    return "# Installed by kiraru-ctl service install; removed by kiraru-ctl service uninstall.\n"
           "[Unit]\n"
           "Description=Kiraru Alarm service (rings alarms while the app is closed)\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" +
           *exec +
           "\n"
           "Restart=on-failure\n"
           "RestartSec=5\n"
           "# A second instance leaves the running one alone: neither a failure nor a reason to\n"
           "# restart.\n"
           "SuccessExitStatus=" +
           std::to_string(kExitAlreadyRunning) +
           "\n"
           "RestartPreventExitStatus=" +
           std::to_string(kExitAlreadyRunning) +
           "\n"
           "\n"
           "[Install]\n"
           "WantedBy=default.target\n";
}

std::optional<std::string> autostartFileText(const ServiceCommand& command) {
    auto exec =
        joinQuoted(command, [](const std::string& a, bool) { return quoteForDesktopExec(a); });
    if (!exec) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kiraru Alarm service\n"
           "Comment=Rings Kiraru's alarms while the app is closed\n"
           "Exec=" +
           *exec +
           "\n"
           "NoDisplay=true\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// The result starts as not ok and turns ok only at the end, so each early return reports failure
// with its message. The file's text is complete before anything is written, hence a refused path
// leaves an existing installation untouched.
InstallResult install(const ServiceCommand& command, InstallMethod method,
                      const std::string& systemctl) {
    InstallResult r;
    r.method = method;
    r.file = method == InstallMethod::Systemd ? unitFilePath() : autostartFilePath();
    auto text =
        method == InstallMethod::Systemd ? unitFileText(command) : autostartFileText(command);
    if (!text) {
        r.message =
            "a path holds characters a service file cannot carry (a newline or other "
            "control character; for systemd, quotes or backslashes in the program's path)";
        return r;
    }
    if (!writeFileAtomically(r.file, *text, &r.message)) return r;
    if (method == InstallMethod::Systemd) {
        std::string err;
        // The reload comes first so that the manager knows the new file when enable looks for it,
        // and a failed reload skips enable. After a failure the written file stays in place, and
        // installedMethod() then reports it.
        if (systemctlUser(systemctl, {"daemon-reload"}, &err) != 0 ||
            systemctlUser(systemctl, {"enable", "--now", kUnitName}, &err) != 0) {
            r.message = "wrote " + r.file + " but systemctl --user failed" +
                        (err.empty() ? std::string() : ": " + err);
            return r;
        }
    }
    r.ok = true;
    return r;
}

// Starts out ok because finding nothing installed is no failure, only a note in the message. A
// file that cannot be removed stops the work, so a failure at the unit leaves the autostart entry
// in place too.
InstallResult uninstall(const std::string& systemctl) {
    InstallResult r;
    r.ok = true;
    const std::string unit = unitFilePath();
    const std::string entry = autostartFilePath();
    bool any = false;
    if (fileExists(unit)) {
        any = true;
        r.method = InstallMethod::Systemd;
        r.file = unit;
        std::string err;
        // A user manager that is not running has nothing to disable; removing the file is
        // what counts.
        if (hasSystemdUserSession())
            systemctlUser(systemctl, {"disable", "--now", kUnitName}, &err);
        // Removed only after disable, which reads the unit's [Install] section and stops the
        // service while the unit is still there.
        if (std::remove(unit.c_str()) != 0) {
            r.ok = false;
            r.message = "cannot remove " + unit + ": " + std::strerror(errno);
            return r;
        }
        // Makes the manager forget the unit whose file is now gone.
        if (hasSystemdUserSession()) systemctlUser(systemctl, {"daemon-reload"}, &err);
    }
    if (fileExists(entry)) {
        // When both were installed, the result keeps naming the unit, though the entry is removed
        // as well.
        if (!any) {
            r.method = InstallMethod::Autostart;
            r.file = entry;
        }
        any = true;
        if (std::remove(entry.c_str()) != 0) {
            r.ok = false;
            r.message = "cannot remove " + entry + ": " + std::strerror(errno);
            return r;
        }
    }
    if (!any) r.message = "not installed";
    return r;
}

}  // namespace service
