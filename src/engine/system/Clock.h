#pragma once
// Wall-clock time in whole Unix seconds, plus the local-time breakdown.
//
// Everything that asks "what time is it" goes through one Clock so that tests
// and tools (`--now`) can pin it. Real time by default; the local breakdown
// uses localtime_r and therefore honours TZ from the environment.

#include <cstdint>

namespace stage {

struct LocalTime {
    int year = 1970;  // e.g. 2026
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..60
    int weekday = 4;  // 0 = Sunday .. 6 = Saturday
    int yearDay = 0;  // 0..365
    bool dst = false;
    long utcOffset = 0;  // seconds east of UTC
};

class Clock {
  public:
    Clock() = default;

    // Current time: the real time, or the fixed time plus any advance.
    int64_t now() const;

    // Pins the clock to t until useReal(); advance() moves a pinned clock.
    void fix(int64_t t);
    void advance(int64_t seconds);
    void useReal();
    bool isFixed() const { return fixed_; }

    // Local breakdown of now() / of any time t (TZ honoured; re-read per call).
    LocalTime local() const { return toLocal(now()); }
    static LocalTime toLocal(int64_t t);

    // Inverse of toLocal for a local wall time (mktime; dst decided by the zone).
    static int64_t fromLocal(int year, int month, int day, int hour, int minute, int second);

    // The process-wide clock every module reads (real until someone fixes it).
    static Clock& shared();

  private:
    bool fixed_ = false;
    int64_t fixedTime_ = 0;
};

}  // namespace stage
