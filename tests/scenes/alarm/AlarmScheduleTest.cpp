/*
 * Checks which notifications the alarm page posts for a daily alarm and for one-off schedules.
 * Each test fills the settings of a fresh AlarmWorld, pins the clock, calls setAlermSchedule and
 * compares what the recording host received; some also read planNotifications directly. Expected
 * times are written as local wall times and converted in the zone under test, so one table serves
 * several zones. The zone must therefore be set before any time is converted, and the clock must
 * stay put until the fire times are read.
 */
#include <gtest/gtest.h>

#include "AlarmWorld.h"
#include "scenes/alarm/NotificationPlan.h"

namespace {

// March 2026: the 9th is a Monday; no zone below changes its clock between the 7th and the 24th.
constexpr int kY = 2026, kM = 3, kMon = 9;
// Sunday is 0; these numbers end the alarm_is_week keys.
constexpr int kSun = 0, kMonday = 1, kTue = 2, kWed = 3, kSat = 6;

// A wall time without seconds or zone. The same type serves for the current time and for expected
// posts, and turns into an absolute time only inside the zone loop.
struct Fire {
    int day, h, m;  // local, March 2026
};

TEST(AlarmReposting, DailyAlarmDaysAcrossTheWeek) {
    struct Case {
        const char* what;
        Fire now;
        int hour, min;
        std::vector<int> days;
        int count, interval;
        std::vector<Fire> fires;
    };
    // Snoozes follow the earliest coming day only: at Monday 06:00 an alarm at 07:00 with count 3
    // and interval 5 gives 07:00, 07:05 and 07:10, while Tuesday gets 07:00 alone. The count
    // includes the first ring. In the last row it is Wednesday the 11th, 12:00, so 06:15 has
    // passed and Wednesday moves to the 18th, behind Saturday the 14th, Sunday and Monday.
    const std::vector<Case> cases = {
        {"earliest coming day alone carries the snoozes",
         {kMon, 6, 0},
         7,
         0,
         {kMonday, kTue},
         3,
         5,
         {{kMon, 7, 0}, {kMon, 7, 5}, {kMon, 7, 10}, {kMon + 1, 7, 0}}},
        {"passed today: that weekday moves a week ahead",
         {kMon, 8, 0},
         7,
         0,
         {kMonday, kTue},
         3,
         5,
         {{kMon + 1, 7, 0}, {kMon + 1, 7, 5}, {kMon + 1, 7, 10}, {kMon + 7, 7, 0}}},
        {"a candidate on the current second is not posted",
         {kMon, 7, 0},
         7,
         0,
         {kMonday},
         1,
         9,
         {}},
        {"no weekday chosen", {kMon, 6, 0}, 7, 0, {}, 3, 5, {}},
        {"a count of 0 posts nothing", {kMon, 6, 0}, 7, 0, {kMonday}, 0, 5, {}},
        {"Saturday night to Sunday",
         {kMon + 5, 23, 0},
         0,
         30,
         {kSun},
         2,
         10,
         {{kMon + 6, 0, 30}, {kMon + 6, 0, 40}}},
        {"sorted by time, not by weekday",
         {kMon + 2, 12, 0},
         6,
         15,
         {kSun, kMonday, kSat, kWed},
         1,
         1,
         {{kMon + 5, 6, 15}, {kMon + 6, 6, 15}, {kMon + 7, 6, 15}, {kMon + 9, 6, 15}}},
    };
    for (const char* zone : kTestZones) {
        TzScope tz(zone);
        for (const Case& c : cases) {
            // A new world for each row, since weekday flags are only ever switched on here and
            // would otherwise carry over into the next row.
            AlarmWorld w;
            w.at(w.local(kY, kM, c.now.day, c.now.h, c.now.m));
            w.set("alarm_hour", c.hour);
            w.set("alarm_min", c.min);
            for (int d : c.days) w.setB("alarm_is_week" + std::to_string(d), true);
            w.set("alarm_snooz_count", c.count);
            w.set("alarm_snooz_interval", c.interval);
            w.set("alarm_voice", 3);
            AlarmScene2::setAlermSchedule(true);
            std::vector<std::int64_t> expected;
            for (const Fire& f : c.fires) expected.push_back(w.local(kY, kM, f.day, f.h, f.m));
            // Comparing whole vectors checks the number and the order of the posts along with
            // their times.
            EXPECT_EQ(w.fires(), expected) << zone << ": " << c.what;
            for (const auto& p : w.host.posted) {
                EXPECT_EQ(p.message, VoiceManager::getVoiceTxt(3));
                // The voice number is padded to three digits in the file name, so voice 3 becomes
                // 003.
                EXPECT_EQ(p.sound, "characters/kiraru/sounds/kiraru_003.mp3");
            }
        }
    }
}

// Adding 86400 seconds per day would shift the alarm by an hour after the change; the expected
// hours show that each day is worked out from its own local time.
TEST(AlarmReposting, AcrossAClockChangeTheAlarmKeepsItsWallClockTime) {
    struct Case {
        const char* zone;
        int month, day;  // "now" is 12:00 local on this day; a change falls in the coming week
        int hour, min;
        std::vector<std::pair<int, int>> expected;  // local hour:minute of the seven posts
    };
    const Case cases[] = {
        {"America/New_York", 3, 6, 7, 0, {{7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}}},
        {"Australia/Adelaide",
         4,
         3,
         7,
         0,
         {{7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}, {7, 0}}},
        // 02:30 does not exist on the 8th in New York; that day rings at 03:30 instead of not
        // at all.
        {"America/New_York",
         3,
         6,
         2,
         30,
         {{2, 30}, {3, 30}, {2, 30}, {2, 30}, {2, 30}, {2, 30}, {2, 30}}},
    };
    for (const Case& c : cases) {
        TzScope tz(c.zone);
        AlarmWorld w;
        w.at(w.local(kY, c.month, c.day, 12, 0));
        // With every weekday chosen and a count of 1 there is exactly one post a day, seven in
        // all.
        w.alarm(c.hour, c.min, {0, 1, 2, 3, 4, 5, 6}, 1, 9);
        AlarmScene2::setAlermSchedule(true);
        const auto fires = w.fires();
        // Stops here on a wrong count, because the loop below uses the index to read the seven
        // expected entries.
        ASSERT_EQ(fires.size(), 7u) << c.zone;
        for (std::size_t k = 0; k < fires.size(); ++k) {
            const stage::LocalTime lt = stage::Clock::toLocal(fires[k]);
            // "Now" is noon, so steps of 86400 seconds land at 11:00, 12:00 or 13:00 even across
            // the change and never slip into a neighbouring day. Post 0 belongs to the day after
            // "now".
            EXPECT_EQ(lt.day,
                      stage::Clock::toLocal(w.now() + static_cast<std::int64_t>(k + 1) * 86400).day)
                << c.zone << " #" << k;
            EXPECT_EQ(std::make_pair(lt.hour, lt.minute), c.expected[k]) << c.zone << " #" << k;
        }
    }
}

TEST(AlarmReposting, SchedulesCutToTheMinuteAndPostedOnce) {
    // The second is kept apart from the wall time because it is stored and used for sorting, but
    // dropped from the time that is posted.
    struct Sched {
        int slot;
        Fire at;
        int second;
        int count;
        std::string txt;
    };
    struct Case {
        const char* what;
        Fire now;
        int nowSecond;
        std::vector<Sched> schedules;
        std::vector<Fire> fires;
        std::vector<std::string> messages;
    };
    // Sorting comes before cutting: slot 5 at 08:00:30 and slot 3 at 08:00:10 both become
    // 08:00:00, and slot 3 wins because its stored time is earlier. Repeats go to the earliest
    // schedule still ahead, so a count of 3 at 08:00 gives 08:00, 08:09 and 08:18, while the later
    // one rings once despite its count of 4. A past schedule does not use up the repeats. An empty
    // text is replaced by a default one ending in the slot number.
    const std::vector<Case> cases = {
        {"stored seconds are dropped",
         {kMon, 6, 0},
         0,
         {{4, {kMon, 7, 30}, 42, 1, ""}},
         {{kMon, 7, 30}},
         {"スケジュールメッセージ4"}},
        {"the minute has begun: skipped although the stored second is ahead",
         {kMon, 7, 30},
         10,
         {{4, {kMon, 7, 30}, 42, 1, "x"}},
         {},
         {}},
        {"only the earlier schedule repeats",
         {kMon, 6, 0},
         0,
         {{2, {kMon, 9, 0}, 0, 4, "later"}, {7, {kMon, 8, 0}, 0, 3, "earlier"}},
         {{kMon, 8, 0}, {kMon, 8, 9}, {kMon, 8, 18}, {kMon, 9, 0}},
         {"earlier", "earlier", "earlier", "later"}},
        {"two schedules on the same minute ring once, with the first one's text",
         {kMon, 6, 0},
         0,
         {{5, {kMon, 8, 0}, 30, 1, "five"}, {3, {kMon, 8, 0}, 10, 1, "three"}},
         {{kMon, 8, 0}},
         {"three"}},
        // The exchange sort is not stable: with empty slots after them, two equal times end up
        // in reverse slot order.
        {"equal stored times: the order the exchange sort leaves decides",
         {kMon, 6, 0},
         0,
         {{5, {kMon, 8, 0}, 0, 1, "five"}, {3, {kMon, 8, 0}, 0, 1, "three"}},
         {{kMon, 8, 0}},
         {"five"}},
        {"past schedules keep their slot but are not posted",
         {kMon, 6, 0},
         0,
         {{1, {kMon - 1, 8, 0}, 0, 3, "yesterday"}, {2, {kMon, 8, 0}, 0, 2, "today"}},
         {{kMon, 8, 0}, {kMon, 8, 9}},
         {"today", "today"}},
    };
    for (const char* zone : kTestZones) {
        TzScope tz(zone);
        for (const Case& c : cases) {
            AlarmWorld w;
            w.at(w.local(kY, kM, c.now.day, c.now.h, c.now.m, c.nowSecond));
            for (const Sched& s : c.schedules) {
                // The interval is 9 minutes in every row, and the voice is left at the helper's
                // default of 2, which the sound check below relies on.
                w.schedule(s.slot, w.local(kY, kM, s.at.day, s.at.h, s.at.m, s.second), s.count, 9,
                           s.txt);
            }
            // The daily alarm is switched off, so everything the host holds comes from the
            // schedules.
            AlarmScene2::setAlermSchedule(false);
            std::vector<std::int64_t> expected;
            for (const Fire& f : c.fires) expected.push_back(w.local(kY, kM, f.day, f.h, f.m));
            EXPECT_EQ(w.fires(), expected) << zone << ": " << c.what;
            EXPECT_EQ(w.messages(), c.messages) << zone << ": " << c.what;
            for (const auto& p : w.host.posted) {
                EXPECT_EQ(p.sound, "characters/kiraru/sounds/kiraru_002.mp3");
            }
        }
    }
}

TEST(AlarmReposting, AlarmAndScheduleOnTheSameSecondRingOnceAndIdsRunOn) {
    TzScope tz("Asia/Kolkata");
    AlarmWorld w;
    w.at(w.local(kY, kM, kMon, 6, 0));
    w.alarm(7, 0, {kMonday}, 2, 5);
    // Cut to 07:05, with a repeat at 07:10. The alarm gives 07:00 and 07:05, so one of the four
    // times is a duplicate and three posts remain.
    w.schedule(1, w.local(kY, kM, kMon, 7, 5, 33), 2, 5, "dentist");
    AlarmScene2::setAlermSchedule(true);
    const std::vector<std::int64_t> expected = {
        w.local(kY, kM, kMon, 7, 0), w.local(kY, kM, kMon, 7, 5), w.local(kY, kM, kMon, 7, 10)};
    EXPECT_EQ(w.fires(), expected);  // 07:05 of the schedule was already posted by the alarm
    // Only the 07:10 repeat is left of the schedule, and it comes last.
    EXPECT_EQ(w.messages().back(), "dentist");
}

TEST(AlarmReposting, AtMostTwentyOnePlusTwentyFour) {
    for (const char* zone : kTestZones) {
        TzScope tz(zone);
        AlarmWorld w;
        w.at(w.local(kY, kM, kMon, 12, 0));
        // It is Monday 12:00, so Tuesday 07:00 is the earliest ring and takes all 15 repeats; the
        // other six days add one each, which makes 21.
        w.alarm(7, 0, {0, 1, 2, 3, 4, 5, 6}, 15, 10);
        for (int slot = 1; slot <= 10; ++slot) {
            // Ten schedules on Tuesday from 13:00 to 22:00: the first rings 15 times, one minute
            // apart, and the other nine once, which makes 24. None of them meets an alarm time, as
            // the alarm's last repeat is at 09:20, so no duplicate lowers the total.
            w.schedule(slot, w.local(kY, kM, kMon + 1, 12 + slot, 0), 15, 1);
        }
        AlarmScene2::setAlermSchedule(true);
        auto plan = planNotifications(true);
        int alarmPosts = 0;
        // The comparison adds 1 or 0. Alarm posts are recognised by the text of voice 3, which the
        // schedules do not use.
        for (const auto& p : plan) alarmPosts += p.message == VoiceManager::getVoiceTxt(3);
        EXPECT_EQ(alarmPosts, 21) << zone;
        EXPECT_EQ(plan.size(), 45u) << zone;
        EXPECT_EQ(w.fires().size(), 45u) << zone;
        // Ids continue from the alarm posts into the schedule posts instead of starting again at
        // 1.
        EXPECT_EQ(w.host.posted.back().id, 45);
    }
}

TEST(AlarmReposting, DamagedCountsAndIntervalsStayBounded) {
    AlarmWorld w;
    // Either number fits an int, but the interval turned into seconds, 120000000000, does not, nor
    // does its product with the count. With all weekdays chosen the outcome does not depend on the
    // day of the pinned clock.
    w.alarm(7, 0, {0, 1, 2, 3, 4, 5, 6}, 2000000000, 2000000000);
    w.schedule(1, w.now() + 3600, 2000000000, -2000000000);
    auto plan = planNotifications(true);
    EXPECT_LE(plan.size(), 45u);
    // A lower bound on every delay, so that the negative interval of the schedule cannot push a
    // post far into the past.
    for (const auto& p : plan) EXPECT_GT(p.delay, -2000000000);
}

TEST(AlarmReposting, PageTypeDecidesWhetherTheSwitchIsStored) {
    struct Case {
        int pageType;
        bool storedBefore, passed, storedAfter, alarmPosted;
    };
    // What is posted follows the passed value in all four rows. Only page type 0 also stores it:
    // in the third row the alarm is posted although the stored flag stays false.
    const Case cases[] = {{0, false, true, true, true},
                          {0, true, false, false, false},
                          {1, false, true, false, true},  // a schedule save: the flag stays
                          {1, true, false, true, false}};
    for (const Case& c : cases) {
        AlarmWorld w;
        w.alarm(7, 0, {0, 1, 2, 3, 4, 5, 6}, 1, 9, 0);  // voice 0 is used as voice 1
        // Has to come after alarm(), which sets the flag to true itself.
        w.setB("alarm_on", c.storedBefore);
        w.set("page_type", c.pageType);
        AlarmScene2::setAlermSchedule(c.passed);
        EXPECT_EQ(w.b("alarm_on"), c.storedAfter) << c.pageType << c.passed;
        EXPECT_EQ(w.host.posted.empty(), !c.alarmPosted);
        for (const auto& p : w.host.posted) {
            EXPECT_EQ(p.sound, "characters/kiraru/sounds/kiraru_001.mp3");
        }
    }
}

TEST(AlarmReposting, TheHostGetsOneBracketedReposting) {
    AlarmWorld w;
    w.alarm(7, 0, {0, 1, 2, 3, 4, 5, 6}, 2, 9);
    AlarmScene2::setAlermSchedule(true);
    std::vector<std::string> order;
    for (const auto& c : w.host.calls) order.push_back(c.method);
    // Guards the access to order[1] below.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), "begin");
    // Old notifications are cancelled inside the bracket and before the new ones are shown; the
    // other way round, the new ones would be lost too.
    EXPECT_EQ(order[1], "cancelLocalNotification");
    EXPECT_EQ(order.back(), "commit");
    // Two rings on the earliest day and one on each of the other six.
    EXPECT_EQ(w.host.count("showLocalNotification"), 8);
    // Without a host nothing breaks and the switch is still stored.
    setHostActivity(nullptr);
    AlarmScene2::setAlermSchedule(false);
    EXPECT_FALSE(w.b("alarm_on"));
}

}  // namespace
