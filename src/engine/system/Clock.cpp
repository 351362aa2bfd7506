/*
 * Supplies Unix seconds from the system or from a pinned value, and converts between them and
 * local wall time. The fixed_ flag selects the source, and useReal() drops the pin by clearing it.
 */
#include "engine/system/Clock.h"

#include <ctime>

namespace stage {

int64_t Clock::now() const {
    if (fixed_) return fixedTime_;
    return static_cast<int64_t>(std::time(nullptr));
}

void Clock::fix(int64_t t) {
    fixed_ = true;
    fixedTime_ = t;
}

void Clock::advance(int64_t seconds) {
    // An unpinned clock is first pinned at the present, so time then stands still between calls.
    if (!fixed_) fix(now());
    fixedTime_ += seconds;
}

void Clock::useReal() {
    fixed_ = false;
}

LocalTime Clock::toLocal(int64_t t) {
    // tzset() so that a TZ changed at run time (tests, tools) takes effect;
    // localtime_r alone is not required to re-read it.
    tzset();
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    LocalTime out;
    if (localtime_r(&tt, &tm) == nullptr) return out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday;
    out.yearDay = tm.tm_yday;
    out.dst = tm.tm_isdst > 0;
    out.utcOffset = tm.tm_gmtoff;
    return out;
}

int64_t Clock::fromLocal(int year, int month, int day, int hour, int minute, int second) {
    tzset();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime() work out daylight saving itself. It also normalises fields
    // out of range, so month 13 becomes January of the next year.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

Clock& Clock::shared() {
    static Clock clock;
    return clock;
}

}  // namespace stage
