#pragma once
// What `kiraru-ctl service status` reports: whether the service runs, how it is installed and
// what it will ring next.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/NotificationSpool.h"
#include "service/ServiceUnit.h"

namespace service {

struct ServiceStatus {
    bool running = false;
    pid_t pid = 0;  // 0 when unknown
    std::optional<InstallMethod> installed;
    int pending = 0;                                // rows in the spool
    std::optional<host::SpooledNotification> next;  // earliest still ahead of `now`
    std::string spoolError;                         // when the spool could not be read
};

// Reads the lock and the spool; never creates either.
ServiceStatus queryStatus(const std::string& dataDir, std::int64_t now);

}  // namespace service
