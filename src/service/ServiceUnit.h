#pragma once
// Installing the alarm service so that it starts with the user's session: a systemd user unit
// (~/.config/systemd/user/kiraru-alarmd.service, restarted on failure) where a systemd user
// session runs, else an XDG autostart entry (~/.config/autostart/kiraru-alarmd.desktop).
// Both start the same command line; paths are quoted for each format, never pasted raw.

#include <optional>
#include <string>
#include <vector>

namespace service {

inline constexpr const char* kUnitName = "kiraru-alarmd.service";
// Exit status of a second instance: not a failure systemd should restart.
inline constexpr int kExitAlreadyRunning = 3;

// The service outlives whoever starts it, in a folder of its own: every path it is given is
// absolute and canonical. Empty stays empty.
std::string absoluteCanonical(const std::string& path);

// What the service is started with.
struct ServiceCommand {
    std::string binary;      // absolute path of kiraru-alarmd
    std::string dataDir;     // absolute, or empty for the service's default
    std::string assetDir;    // absolute, or empty for the service's default
    std::string appCommand;  // what the notification's "open" action starts; empty: the default

    std::vector<std::string> argv() const;
};

enum class InstallMethod { Systemd, Autostart };

// $XDG_CONFIG_HOME (absolute) or ~/.config.
std::string userConfigDir();
std::string unitFilePath();
std::string autostartFilePath();

// A systemd user manager runs for this session ($XDG_RUNTIME_DIR/systemd/private exists).
bool hasSystemdUserSession();
// Which of the two is installed now (the unit wins when both are).
std::optional<InstallMethod> installedMethod();

// One argument quoted for a systemd ExecStart= line / a desktop entry's Exec= key. Nullopt for
// text the format cannot carry (control characters such as a newline; for systemd also an
// executable name with quotes or backslashes, which it refuses). systemd expands "$" only in
// the arguments, not in the executable's name, hence `executable`.
std::optional<std::string> quoteForSystemd(const std::string& arg, bool executable = false);
std::optional<std::string> quoteForDesktopExec(const std::string& arg);

std::optional<std::string> unitFileText(const ServiceCommand& command);
std::optional<std::string> autostartFileText(const ServiceCommand& command);

struct InstallResult {
    bool ok = false;
    InstallMethod method = InstallMethod::Autostart;
    std::string file;     // the unit or entry written / removed
    std::string message;  // what went wrong, or a note
};

// `systemctl` is the program run for the systemd steps ("systemctl" from PATH normally).
// Install writes the file (atomically), then for systemd runs daemon-reload and
// enable --now; for autostart the caller starts the service itself.
InstallResult install(const ServiceCommand& command, InstallMethod method,
                      const std::string& systemctl = "systemctl");
// Removes whichever is installed (both when both are); for systemd disable --now first.
InstallResult uninstall(const std::string& systemctl = "systemctl");

}  // namespace service
