// Bonus buns granted around the daily alarm time, in several time zones.
#include <gtest/gtest.h>

#include "../SceneTestSupport.h"
#include "data/VoiceManager.h"

namespace {

struct Bonus : SceneWorld {
    // Alarm at 07:00 on the weekday of the given local day.
    void alarmAt7On(int y, int mo, int d) {
        setB("alarm_on", true);
        set("alarm_hour", 7);
        set("alarm_min", 0);
        const int weekday = stage::Clock::toLocal(local(y, mo, d, 12, 0)).weekday;
        setB("alarm_is_week" + std::to_string(weekday), true);
    }
};

TEST(CareBonus, GrantedInTheHalfHourAfterTheAlarm) {
    struct Case {
        int h, m, s;
        std::int64_t lastAgo;
        int bonus;  // mk_bonus_num afterwards (it starts at 9)
        bool granted;
    };
    const Case cases[] = {
        {7, 10, 0, 5 * 3600, 1, true},   {7, 10, 0, 10 * 3600, 2, true},
        {7, 10, 0, 30 * 3600, 5, true},  // counted back one day at most
        {7, 10, 0, 86399, 4, true},      {7, 0, 0, 5 * 3600, 1, true},  // at the alarm second
        {7, 30, 0, 5 * 3600, 1, true},  // the last second of the window
        {7, 30, 1, 5 * 3600, 9, false},  {7, 31, 0, 5 * 3600, 9, false},
        {6, 59, 59, 5 * 3600, 9, false}, {7, 10, 0, 17279, 9, false},  // under 4.8 hours
        {7, 10, 0, 1800, 9, false},  // granted within the last half hour
    };
    for (const char* zone : kTestZones) {
        TzScope tz(zone);
        for (const Case& c : cases) {
            Bonus w;
            w.alarmAt7On(2026, 3, 9);  // a Monday
            const std::int64_t t = w.local(2026, 3, 9, c.h, c.m, c.s);
            w.at(t);
            w.set("mk_bonus_num", 9);
            w.set("last_bonus_unix_time", static_cast<int>(t - c.lastAgo));
            VoiceManager::searchMkBonusAlarm();
            const std::string what = std::string(zone) + " " + std::to_string(c.h) + ":" +
                                     std::to_string(c.m) + ":" + std::to_string(c.s) + " last " +
                                     std::to_string(c.lastAgo);
            EXPECT_EQ(w.i("mk_bonus_num"), c.bonus) << what;
            EXPECT_EQ(w.i("last_bonus_unix_time"), c.granted ? t : t - c.lastAgo) << what;
        }
    }
}

TEST(CareBonus, OnlyOnEnabledDaysWithTheAlarmOn) {
    for (const char* zone : kTestZones) {
        TzScope tz(zone);
        struct Case {
            int day;  // March 2026: 9 is a Monday
            bool alarmOn;
            bool granted;
        };
        const Case cases[] = {
            {9, true, true}, {10, true, false}, {9, false, false}, {16, true, true}};
        for (const Case& c : cases) {
            Bonus w;
            w.alarmAt7On(2026, 3, 9);
            w.setB("alarm_on", c.alarmOn);
            const std::int64_t t = w.local(2026, 3, c.day, 7, 5);
            w.at(t);
            w.set("last_bonus_unix_time", static_cast<int>(t - 6 * 3600));
            VoiceManager::searchMkBonusAlarm();
            EXPECT_EQ(w.i("mk_bonus_num"), c.granted ? 1 : 0) << zone << " day " << c.day;
        }
    }
}

TEST(CareBonus, FirstUseStoresNowAndABackwardClockGrantsNothing) {
    Bonus w;
    VoiceManager::searchMkBonusAlarm();
    EXPECT_EQ(w.i("last_bonus_unix_time"), w.now());
    // The grant itself: a last grant in the future (clock set back) gives nothing.
    w.set("last_bonus_unix_time", static_cast<int>(w.now() + 100000));
    VoiceManager::mkNotiBunusCalc();
    EXPECT_EQ(w.i("mk_bonus_num"), 0);
    EXPECT_EQ(w.i("last_bonus_unix_time"), w.now() + 100000);
}

}  // namespace
