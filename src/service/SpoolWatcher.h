#pragma once
// Wakes the alarm service when the spool changes: inotify on the data directory, filtered to
// the spool's own files (the settings database beside it changes far more often). The
// service still checks every few seconds, so a lost watch (the folder removed and made anew,
// a file system without inotify) only delays a change, it never loses it.

#include <string>

namespace service {

class SpoolWatcher {
  public:
    explicit SpoolWatcher(std::string dataDir);
    ~SpoolWatcher();
    SpoolWatcher(const SpoolWatcher&) = delete;
    SpoolWatcher& operator=(const SpoolWatcher&) = delete;

    // The inotify descriptor to poll (non-blocking), or -1 when inotify is unavailable.
    int fd() const { return fd_; }
    bool watching() const { return wd_ >= 0; }
    // Reads every pending event; true when one concerned the spool. Re-adds the watch when the
    // folder went away and came back.
    bool drain();
    // Adds the watch if it is missing (the folder did not exist yet, or was removed).
    void rewatch();

  private:
    std::string dataDir_;
    int fd_ = -1;
    int wd_ = -1;
};

}  // namespace service
