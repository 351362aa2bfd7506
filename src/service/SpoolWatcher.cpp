/*
 * Watches one directory through a non-blocking inotify descriptor and tells whether a batch of
 * events concerned the spool. The constructor opens the descriptor and tries a first watch;
 * drain() empties the queue, drops a watch whose folder was deleted or moved, and tries to set a
 * new one. The descriptor lives as long as the object, while wd_ returns to -1 when the watch is
 * lost, which is what lets rewatch() act again.
 */
#include "service/SpoolWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "host/NotificationSpool.h"

namespace service {

namespace {
constexpr uint32_t kMask = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_TO |
                           IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;

// notifications.db and its -wal / -journal companions (WAL commits touch only the -wal file).
bool isSpoolFile(std::string_view name) {
    const std::string_view spool = host::NotificationSpool::kFileName;
    if (name.substr(0, spool.size()) != spool) return false;
    std::string_view rest = name.substr(spool.size());
    return rest.empty() || rest == "-wal" || rest == "-journal";
}
}  // namespace

SpoolWatcher::SpoolWatcher(std::string dataDir) : dataDir_(std::move(dataDir)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    rewatch();
}

SpoolWatcher::~SpoolWatcher() {
    if (fd_ >= 0) ::close(fd_);
}

void SpoolWatcher::rewatch() {
    if (fd_ < 0 || wd_ >= 0) return;
    wd_ = ::inotify_add_watch(fd_, dataDir_.c_str(), kMask | IN_ONLYDIR);
}

bool SpoolWatcher::drain() {
    if (fd_ < 0) return false;
    bool relevant = false;
    alignas(struct inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + off);
            // A moved folder keeps its watch under the new name, so it is removed by hand; after
            // IN_IGNORED the kernel has already removed it.
            if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                if (wd_ >= 0 && !(ev->mask & IN_IGNORED)) inotify_rm_watch(fd_, wd_);
                wd_ = -1;
                relevant = true;
            } else if (ev->mask & IN_Q_OVERFLOW) {
                // The queue was full and events were dropped; a spool change may have been among
                // them.
                relevant = true;
            } else if (ev->len > 0 && isSpoolFile(ev->name)) {
                relevant = true;
            }
            off += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
        }
    }
    // Only after the queue is empty: the IN_IGNORED that inotify_rm_watch queues is read above and
    // cannot clear the new watch.
    rewatch();
    return relevant;
}

}  // namespace service
