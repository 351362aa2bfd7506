/*
 * Compares a fire time with now: 600 seconds late rings, 601 is missed.
 */
#include "service/LateFiring.h"

namespace service {

Firing classify(std::int64_t fireAt, std::int64_t now) {
    if (fireAt > now) return Firing::Pending;
    return now - fireAt <= kLateLimitSeconds ? Firing::Ring : Firing::Missed;
}

}  // namespace service
