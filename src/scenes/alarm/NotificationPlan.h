#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The notifications one re-posting posts, in posting order, computed from the saved records at
// the current time. setAlermSchedule posts exactly these; tests and benchmarks read them.
struct PlannedNotification {
    std::string message;
    int delay = 0;  // seconds from now
    int id = 0;     // 1, 2, 3 ... in posting order
    std::string sound;
    std::int64_t fireAt = 0;
};

// The daily alarm's notifications (alarmOn true) followed by the schedules'. Fire times already
// posted in this re-posting are not posted twice.
std::vector<PlannedNotification> planNotifications(bool alarmOn);
