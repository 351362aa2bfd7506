/*
 * Gathers a status snapshot from the instance lock, the installed files and the notification
 * spool, each independent of the others.
 */
#include "service/ServiceStatus.h"

#include <sys/stat.h>

#include <filesystem>

#include "service/InstanceLock.h"

namespace service {

ServiceStatus queryStatus(const std::string& dataDir, std::int64_t now) {
    ServiceStatus s;
    if (auto pid = InstanceLock::holder(dataDir)) {
        s.running = true;
        s.pid = *pid;
    }
    s.installed = installedMethod();
    const std::string path =
        (std::filesystem::path(dataDir) / host::NotificationSpool::kFileName).string();
    struct stat st {};
    // Returns before the spool is opened, with pending at 0 and next empty.
    if (::stat(path.c_str(), &st) != 0) return s;  // nothing posted yet
    try {
        host::NotificationSpool spool(path);
        s.pending = static_cast<int>(spool.list().size());
        s.next = spool.next(now);
    } catch (const host::SqliteError& e) {
        // A spool error is reported beside the lock and installation results, which stay valid.
        s.spoolError = e.what();
    }
    return s;
}

}  // namespace service
