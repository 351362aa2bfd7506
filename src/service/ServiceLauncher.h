#pragma once
// Starting the alarm service from the app: the app calls ensureAlarmServiceRunning() once at
// start-up (through the desktop host layer) so that the alarms it posts ring after its window
// is closed, whether or not the service was installed to start with the session.

#include <string>

namespace service {

struct LaunchOptions {
    std::string dataDir;     // made absolute and canonical before the service gets it; empty:
    std::string assetDir;    // the service's own default
    std::string binary;      // kiraru-alarmd; empty: findAlarmdBinary()
    std::string appCommand;  // passed on as --app-command when set
    std::string systemctl = "systemctl";
};

enum class LaunchResult {
    AlreadyRunning,
    StartedBySystemd,  // the installed user unit was started
    Started,           // started directly (detached, in its own session)
    Failed,
};

// Never blocks longer than the service needs to take its lock (it reports back through its
// --detach handshake). Logs one line on failure.
LaunchResult ensureAlarmServiceRunning(const LaunchOptions& options);

// Where kiraru-alarmd is: $KIRARU_ALARMD, next to the running program, in the build tree's
// tools/kiraru-alarmd beside it, else the bare name for a PATH look-up.
std::string findAlarmdBinary();

}  // namespace service
