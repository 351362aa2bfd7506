#include <gtest/gtest.h>

#include "AlarmWorld.h"

namespace {

TEST(SnoozCanceller, RepostsWhenMoreThanThirtySecondsHavePassed) {
    struct Case {
        std::int64_t stampAgo;  // auto_snooz_cancel_time = now - stampAgo
        bool reposts;
        std::int64_t stampAfterAgo;  // the stored stamp afterwards, relative to now
    };
    const Case cases[] = {
        {31, true, 0},         {30, false, 30}, {0, false, 0},
        {-1000, false, -1000},  // ahead of the clock, but not by more than 1000 s
        {-1001, false, 0},      // more than 1000 s ahead: reset to now, no re-posting yet
        {1790000000, true, 0},  // never re-posted (absent key)
    };
    for (const Case& c : cases) {
        AlarmWorld w;
        w.alarm(7, 0, {0, 1, 2, 3, 4, 5, 6}, 1, 9);
        if (c.stampAgo != 1790000000)
            w.set("auto_snooz_cancel_time", static_cast<int>(w.now() - c.stampAgo));
        VoiceManager::autoSnoozCanceller();
        EXPECT_EQ(w.host.count("cancelLocalNotification"), c.reposts ? 1 : 0) << c.stampAgo;
        EXPECT_EQ(w.i("auto_snooz_cancel_time"), w.now() - c.stampAfterAgo) << c.stampAgo;
    }
}

TEST(SnoozCanceller, ClockFarBehindTheStampRepostsThirtyOneSecondsAfterTheReset) {
    AlarmWorld w;
    w.set("auto_snooz_cancel_time", static_cast<int>(w.now() + 5000));
    const std::int64_t reset = w.now();
    int reposts = 0;
    for (int s = 0; s <= 31; ++s) {
        w.at(reset + s);
        VoiceManager::autoSnoozCanceller();
        if (w.host.count("cancelLocalNotification") > reposts) {
            ++reposts;
            EXPECT_EQ(s, 31);
        }
    }
    EXPECT_EQ(reposts, 1);
    EXPECT_EQ(w.i("auto_snooz_cancel_time"), reset + 31);
}

TEST(SnoozCanceller, OpeningTheAppAfterTheAlarmDropsItsRemainingSnoozes) {
    for (const char* zone : kTestZones) {
        TzScope tz(zone);
        AlarmWorld w;
        const std::int64_t mon7 = w.local(2026, 3, 9, 7, 0);
        w.at(mon7 - 3600);
        w.alarm(7, 0, {1, 2}, 3, 9);  // Monday and Tuesday, 07:00, 07:09, 07:18
        AlarmScene2::setAlermSchedule(true);
        ASSERT_EQ(w.fires().size(), 4u) << zone;
        w.set("auto_snooz_cancel_time", static_cast<int>(w.now()));
        w.at(mon7 + 120);  // 07:02: the app is opened, the first tick re-posts
        VoiceManager::autoSnoozCanceller();
        const std::int64_t tue7 = w.local(2026, 3, 10, 7, 0);
        const std::vector<std::int64_t> expected = {tue7, tue7 + 540, tue7 + 1080,
                                                    w.local(2026, 3, 16, 7, 0)};
        EXPECT_EQ(w.fires(), expected) << zone;
    }
}

TEST(SnoozCanceller, TickAlsoGrantsTheBonusBuns) {
    TzScope tz("America/New_York");
    AlarmWorld w;
    w.at(w.local(2026, 3, 9, 7, 10));
    w.alarm(7, 0, {1}, 1, 9);
    w.set("last_bonus_unix_time", static_cast<int>(w.now() - 10 * 3600));
    VoiceManager::autoSnoozCanceller();
    EXPECT_EQ(w.i("mk_bonus_num"), 2);
}

TEST(SnoozCanceller, VoiceStartPostponesADueReposting) {
    // r = stamp + 30 - now; only 0..9 moves the stamp, ten seconds on.
    for (int r = -2; r <= 12; ++r) {
        AlarmWorld w;
        const std::int64_t stamp = w.now() + r - 30;
        w.set("auto_snooz_cancel_time", static_cast<int>(stamp));
        VoiceManager::delaySnoozCanceller();
        const bool moved = r >= 0 && r <= 9;
        EXPECT_EQ(w.i("auto_snooz_cancel_time"), moved ? stamp + 10 : stamp) << r;
    }
    // The re-posting due in 5 s then waits for the new stamp.
    AlarmWorld w;
    const std::int64_t t0 = w.now();
    w.set("auto_snooz_cancel_time", static_cast<int>(t0 - 25));  // due at t0 + 6
    VoiceManager::delaySnoozCanceller();
    const std::int64_t stamp = w.i("auto_snooz_cancel_time");
    EXPECT_EQ(stamp, t0 - 15);
    // Nothing at the old time, nor one second before the new one; then it comes, ten seconds late.
    for (std::int64_t t : {t0 + 6, t0 + 15}) {
        w.at(t);
        VoiceManager::autoSnoozCanceller();
        EXPECT_EQ(w.host.count("cancelLocalNotification"), 0) << t - t0;
    }
    w.at(t0 + 16);
    VoiceManager::autoSnoozCanceller();
    EXPECT_EQ(w.host.count("cancelLocalNotification"), 1);
}

}  // namespace
