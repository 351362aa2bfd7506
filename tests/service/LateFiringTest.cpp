/*
 * Checks how a fire time and the current time are classified: pending before the fire time,
 * ringing from that second through 600 seconds later, missed from 601 seconds on.
 */
#include <gtest/gtest.h>

#include "service/LateFiring.h"

using service::Firing;

TEST(LateFiring, BoundariesAroundTheFireTimeAndTheTenMinuteLimit) {
    const std::int64_t t = 1'800'000'000;
    const struct {
        std::int64_t now;
        Firing expected;
    } cases[] = {
        {t - 3600, Firing::Pending},     {t - 1, Firing::Pending}, {t, Firing::Ring},
        {t + 1, Firing::Ring},           {t + 600, Firing::Ring},  {t + 601, Firing::Missed},
        {t + 86400 * 7, Firing::Missed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service::classify(t, c.now), c.expected) << "now - fireAt = " << c.now - t;
    }
}
