/*
 * Decides at app start whether the alarm service still has to be installed for this user, and does
 * so at most once successfully. installServiceOnFirstStart() looks for a shared installation, then
 * the marker, then the user's own installation, and calls install() only when all three are
 * absent. The marker is written only after success or when an own installation is found, so a
 * failure is retried.
 */
#include "service/FirstStart.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/storage/DataDir.h"

namespace service {

namespace {
bool exists(const std::string& path) {
    struct stat st {};
    // stat() follows links, so an enabled unit whose link points nowhere counts as absent.
    return ::stat(path.c_str(), &st) == 0;
}

void writeMarker() {
    const std::string path = firstStartMarkerPath();
    // Opening the stream creates the file but not its folder.
    stage::makeDirectories(path.substr(0, path.rfind('/')));
    std::ofstream(path) << "The app installed the alarm service once; it does not do so again.\n";
}
}  // namespace

SharedService SharedService::system() {
    SharedService s;
    s.enabledUnitDirs = {"/etc/systemd/user/default.target.wants"};
    const char* env = std::getenv("XDG_CONFIG_DIRS");
    // An empty variable counts as unset. "/a:b:/c" yields /a/autostart and /c/autostart: relative
    // entries are skipped.
    std::stringstream dirs(env != nullptr && *env != '\0' ? env : "/etc/xdg");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && dir.front() == '/') s.autostartDirs.push_back(dir + "/autostart");
    }
    return s;
}

bool SharedService::unitEnabled() const {
    for (const std::string& dir : enabledUnitDirs) {
        if (exists(dir + "/" + kUnitName)) return true;
    }
    return false;
}

bool SharedService::autostartPresent() const {
    for (const std::string& dir : autostartDirs) {
        if (exists(dir + "/kiraru-alarmd.desktop")) return true;
    }
    return false;
}

std::string firstStartMarkerPath() {
    return userConfigDir() + "/kiraru/alarm-service-installed";
}

FirstStartResult installServiceOnFirstStart(const ServiceCommand& command,
                                            const SharedService& shared,
                                            const std::string& systemctl) {
    FirstStartResult r;
    const bool systemd = hasSystemdUserSession();
    // Only the mechanism this session uses counts: under systemd, a shared autostart entry alone
    // does not stop the installation.
    if (systemd ? shared.unitEnabled() : shared.autostartPresent()) {
        r.status = FirstStartResult::Shared;
        return r;
    }
    if (exists(firstStartMarkerPath())) return r;
    if (installedMethod()) {
        // Remembered too, so that removing this installation later does not bring it back.
        writeMarker();
        return r;
    }
    const InstallResult installed =
        install(command, systemd ? InstallMethod::Systemd : InstallMethod::Autostart, systemctl);
    r.method = installed.method;
    r.file = installed.file;
    r.message = installed.message;
    if (!installed.ok) {
        // A unit written but never enabled would pass for an installed one next time, and the
        // alarms would still not ring after a restart: take it back so the next start retries.
        std::remove(installed.file.c_str());
        r.status = FirstStartResult::Failed;
        return r;
    }
    writeMarker();
    r.status = FirstStartResult::Installed;
    return r;
}

}  // namespace service
