#pragma once
// When a spooled notification rings. The service may find a notification after its time (the
// machine was asleep, the service was stopped): up to kLateLimitSeconds late it rings as usual;
// later than that it is shown once, quietly, as missed — an alarm that rings an hour late wakes
// no one at the right time and only startles.

#include <cstdint>

namespace service {

inline constexpr std::int64_t kLateLimitSeconds = 600;

enum class Firing {
    Pending,  // still ahead
    Ring,     // due now, or late by at most kLateLimitSeconds
    Missed,   // later than that: a quiet notification without sound
};

Firing classify(std::int64_t fireAt, std::int64_t now);

}  // namespace service
