#pragma once
// The alarm service's wait loop on the GLib main loop (which libnotify's actions need too).
//
// It sleeps until the earliest fire time, and no longer than the check interval, so that a
// changed clock or a resume from suspend (the sleep runs on the monotonic clock, which stops
// while suspended) is noticed within seconds. A change of the spool (inotify) wakes it at once.
// SIGTERM and SIGINT end it cleanly; SIGHUP makes it look at the spool again.

#include <cstdint>
#include <string>

namespace service {

struct LoopOptions {
    std::string dataDir;
    std::string assetDir;
    std::string appCommand;  // the "open" action's program (default "kiraru")
    int checkIntervalMs = 5000;
    std::int64_t clockOffset = 0;  // seconds added to the wall clock (tests only)
};

// Runs until a signal ends it; returns the exit status.
int runServiceLoop(const LoopOptions& options);

}  // namespace service
