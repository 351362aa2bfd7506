/*
 * Checks the clock in its real and fixed modes, then the conversion between Unix time and local
 * calendar fields in both directions. The zone cases change TZ through ScopedTz, because the
 * conversion follows the process's time zone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/system/Clock.h"

namespace {

// Sets TZ for one test and puts the old value back.
class ScopedTz {
  public:
    explicit ScopedTz(const char* tz) {
        // The comma puts both assignments under the if. The flag tells an unset TZ from an empty
        // one, which the string alone could not.
        if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
        setenv("TZ", tz, 1);
        // The C library keeps the zone it has read, so it must be told after each change.
        tzset();
    }
    ~ScopedTz() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::string old_;
    bool hadOld_ = false;
};

TEST(Clock, RealByDefaultFixedAndAdvancedOnRequest) {
    stage::Clock clock;
    const int64_t before = std::time(nullptr);
    const int64_t now = clock.now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
    EXPECT_FALSE(clock.isFixed());

    clock.fix(1'000'000'000);
    EXPECT_EQ(clock.now(), 1'000'000'000);
    clock.advance(61);
    EXPECT_EQ(clock.now(), 1'000'000'061);
    clock.useReal();
    EXPECT_GE(clock.now(), before);

    // Advancing a real clock pins it at real now + the step.
    clock.advance(3600);
    EXPECT_TRUE(clock.isFixed());
    // Not an exact match, as real time may have moved on since before was taken.
    EXPECT_GE(clock.now(), before + 3600);
}

// 2026-07-01 00:30:00 UTC and 2026-01-15 12:00:00 UTC in several zones,
// including daylight saving time and a half-hour offset.
struct LocalCase {
    const char* tz;
    int64_t t;
    // Months count from 1 and weekdays from Sunday as 0, so Wednesday is 3.
    int year, month, day, hour, minute, weekday;
    bool dst;
    long offset;
};

TEST(Clock, LocalBreakdownFollowsTz) {
    // At four hours behind, 00:30 on 1 July becomes 20:30 on 30 June, so day, month and weekday
    // all change.
    const LocalCase cases[] = {
        {"UTC", 1782865800, 2026, 7, 1, 0, 30, 3, false, 0},
        {"Asia/Tokyo", 1782865800, 2026, 7, 1, 9, 30, 3, false, 9 * 3600},
        {"America/New_York", 1782865800, 2026, 6, 30, 20, 30, 2, true, -4 * 3600},
        {"America/New_York", 1768478400, 2026, 1, 15, 7, 0, 4, false, -5 * 3600},
        {"Asia/Kolkata", 1782865800, 2026, 7, 1, 6, 0, 3, false, 5 * 3600 + 1800},
        {"Australia/Adelaide", 1768478400, 2026, 1, 15, 22, 30, 4, true, 10 * 3600 + 1800},
    };
    for (const LocalCase& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.t));
        ScopedTz tz(c.tz);
        stage::LocalTime lt = stage::Clock::toLocal(c.t);
        EXPECT_EQ(lt.year, c.year);
        EXPECT_EQ(lt.month, c.month);
        EXPECT_EQ(lt.day, c.day);
        EXPECT_EQ(lt.hour, c.hour);
        EXPECT_EQ(lt.minute, c.minute);
        EXPECT_EQ(lt.weekday, c.weekday);
        EXPECT_EQ(lt.dst, c.dst);
        EXPECT_EQ(lt.utcOffset, c.offset);
        // The way back is unambiguous because none of these times falls in an hour repeated by a
        // clock change.
        EXPECT_EQ(stage::Clock::fromLocal(c.year, c.month, c.day, c.hour, c.minute, 0), c.t);

        stage::Clock fixed;
        fixed.fix(c.t);
        EXPECT_EQ(fixed.local().hour, c.hour);
    }
}

}  // namespace
