#pragma once
// Alarms must ring after a restart even when the app has not been opened since. Installed from
// the package, the shared user unit (enabled for every user) or the system-wide autostart entry
// sees to that. Anywhere else (a build tree, a copy without them) the app's first start installs
// the user's own unit or autostart entry, as `kiraru-ctl service install` does, and only once:
// a marker in the user's config folder remembers it, so a later `kiraru-ctl service uninstall`
// stays undone.

#include <string>
#include <vector>

#include "service/ServiceUnit.h"

namespace service {

// Where a shared installation shows.
struct SharedService {
    // Folders holding the link of a unit enabled for every user (systemctl --global enable).
    std::vector<std::string> enabledUnitDirs;
    // System-wide autostart folders ($XDG_CONFIG_DIRS/autostart).
    std::vector<std::string> autostartDirs;

    // /etc/systemd/user/default.target.wants and $XDG_CONFIG_DIRS (default /etc/xdg)/autostart.
    static SharedService system();
    bool unitEnabled() const;
    bool autostartPresent() const;
};

struct FirstStartResult {
    enum Status {
        Shared,     // the shared unit or entry runs the service: nothing to do
        NotFirst,   // done before (or the user's own is there already)
        Installed,  // installed now; `file` and `method` say what
        Failed,     // `message` says why; tried again at the next start
    };
    Status status = NotFirst;
    InstallMethod method = InstallMethod::Autostart;
    std::string file;
    std::string message;
};

// userConfigDir() + "/kiraru/alarm-service-installed".
std::string firstStartMarkerPath();

FirstStartResult installServiceOnFirstStart(const ServiceCommand& command,
                                            const SharedService& shared = SharedService::system(),
                                            const std::string& systemctl = "systemctl");

}  // namespace service
