/*
 * Gets an alarm service running for a data directory, trying the cheapest way first. A held
 * instance lock ends the work; otherwise an installed systemd unit is started, and if that is not
 * possible or fails, the binary is spawned directly. The direct child's exit status then tells
 * whether the service came up.
 */
#include "service/ServiceLauncher.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "service/InstanceLock.h"
#include "service/ServiceLog.h"
#include "service/ServiceUnit.h"
#include "service/Spawn.h"

namespace service {

namespace {
bool isExecutable(const std::filesystem::path& p) {
    // Directories also pass the X_OK test, so the file type is checked too.
    return ::access(p.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(p);
}
}  // namespace

std::string findAlarmdBinary() {
    // The override is returned as given, without a check that it exists.
    if (const char* env = std::getenv("KIRARU_ALARMD"); env != nullptr && *env != '\0') return env;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path dir = self.parent_path();
        // Tried in order, and the first executable file wins; weakly_canonical() then removes the
        // ".." parts from the result.
        for (const std::filesystem::path& candidate :
             {dir / "kiraru-alarmd", dir / "../kiraru-alarmd/kiraru-alarmd",
              dir / "../tools/kiraru-alarmd/kiraru-alarmd",
              dir / "../../tools/kiraru-alarmd/kiraru-alarmd"}) {
            if (isExecutable(candidate))
                return std::filesystem::weakly_canonical(candidate).string();
        }
    }
    return "kiraru-alarmd";
}

LaunchResult ensureAlarmServiceRunning(const LaunchOptions& options) {
    // Tests whether the optional is set, not its value: a holder whose pid reads as 0 still counts
    // as running.
    if (InstanceLock::holder(absoluteCanonical(options.dataDir)))
        return LaunchResult::AlreadyRunning;

    if (installedMethod() == InstallMethod::Systemd && hasSystemdUserSession()) {
        std::string err;
        if (runProgram({options.systemctl, "--user", "start", kUnitName}, nullptr, &err) == 0)
            return LaunchResult::StartedBySystemd;
        logProblem("systemctl --user start %s failed%s%s; starting the service directly", kUnitName,
                   err.empty() ? "" : ": ", err.c_str());
    }

    ServiceCommand command{options.binary.empty() ? findAlarmdBinary() : options.binary,
                           absoluteCanonical(options.dataDir), absoluteCanonical(options.assetDir),
                           options.appCommand};
    std::vector<std::string> argv = command.argv();
    argv.push_back("--detach");
    SpawnOptions spawn;
    // In a session of its own the service is detached from the app's terminal and its hang-up
    // signal.
    spawn.newSession = true;
    std::string err;
    auto pid = spawnProgram(argv, spawn, &err);
    if (!pid) {
        logProblem("cannot start the alarm service: %s", err.c_str());
        return LaunchResult::Failed;
    }
    // With --detach the started process forks the service and exits as soon as the service
    // holds its lock (0) or found another instance (3).
    int status = 0;
    // Reaps the short-lived parent so that it does not stay a zombie; an interrupted wait is
    // repeated.
    while (::waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) return LaunchResult::Failed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return LaunchResult::Started;
    // Another instance may take the lock between the check at the top and this start, which is
    // still success for the caller.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitAlreadyRunning)
        return LaunchResult::AlreadyRunning;
    logProblem("the alarm service %s did not start (status %d)", command.binary.c_str(), status);
    return LaunchResult::Failed;
}

}  // namespace service
