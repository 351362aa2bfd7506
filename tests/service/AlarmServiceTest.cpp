#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/DesktopHost.h"
#include "host/NotificationSpool.h"
#include "service/AlarmService.h"
#include "service/ServiceTestSupport.h"
#include "support/DamagedPage.h"

using host::NotificationSpool;
using host::SpooledNotification;
using servicetest::RecordingNotifier;
using servicetest::RecordingPlayer;
using servicetest::TempDir;

namespace {

constexpr std::int64_t kNow = 1'800'000'000;

class AlarmServiceTest : public ::testing::Test {
  protected:
    TempDir dir{"alarm-service"};
    RecordingNotifier notifier;
    RecordingPlayer player;
    service::AlarmService alarms{dir.str(), notifier, player};

    std::string spoolPath() const { return dir / NotificationSpool::kFileName; }

    // One re-posting as the app makes it: the whole set replaced in one transaction.
    void repost(const std::vector<SpooledNotification>& rows) {
        NotificationSpool spool(spoolPath());
        spool.begin();
        spool.clear();
        for (const auto& r : rows) spool.put(r);
        spool.commit();
    }
    std::vector<SpooledNotification> spoolRows() { return NotificationSpool(spoolPath()).list(); }
};

TEST_F(AlarmServiceTest, RingsDueAndLateRowsShowsMissedOnesQuietlyAndKeepsTheRest) {
    repost({
        {1, kNow - 1200, "old alarm", "a.mp3"},  // 20 minutes late: missed
        {2, kNow - 600, "late alarm", "b.mp3"},  // exactly ten minutes late: rings
        {3, kNow, "due alarm", "c.mp3"},
        {4, kNow + 60, "next alarm", "d.mp3"},
        {5, kNow + 3600, "later alarm", "e.mp3"},
    });
    service::PassResult r = alarms.runPass(kNow);
    EXPECT_TRUE(r.spoolOpen);
    EXPECT_EQ(r.rung, 2);
    EXPECT_EQ(r.missed, 1);
    EXPECT_EQ(r.retry, 0);
    ASSERT_TRUE(r.nextFireAt);
    EXPECT_EQ(*r.nextFireAt, kNow + 60);

    ASSERT_EQ(notifier.shown.size(), 3u);
    EXPECT_TRUE(notifier.shown[0].missed);
    EXPECT_NE(notifier.shown[0].body.find("old alarm"), std::string::npos);
    EXPECT_EQ(notifier.shown[0].body.rfind("Missed at ", 0), 0u) << notifier.shown[0].body;
    EXPECT_FALSE(notifier.shown[1].missed);
    EXPECT_EQ(notifier.shown[1].body, "late alarm");
    EXPECT_EQ(notifier.shown[2].body, "due alarm");
    // One sound for the pass, the latest one's; none for the missed one.
    EXPECT_EQ(player.played, std::vector<std::string>{"c.mp3"});

    std::vector<SpooledNotification> left = spoolRows();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].id, 4);
    EXPECT_EQ(left[1].id, 5);

    // Fires once: the same second again rings nothing.
    r = alarms.runPass(kNow);
    EXPECT_EQ(r.rung + r.missed, 0);
    EXPECT_EQ(notifier.shown.size(), 3u);
}

TEST_F(AlarmServiceTest, MissedOnesWithOneMessageAreShownAsOneNotificationThatCountsThem) {
    setenv("TZ", "UTC", 1);
    // kNow is 2027-01-15 08:00 UTC. Away since the day before: yesterday's alarm with its two
    // snoozes and today's, and one schedule.
    const std::int64_t today0700 = kNow - 3600;
    const std::int64_t yesterday0700 = today0700 - 86400;
    repost({{1, yesterday0700, "起きて", "v.mp3"},
            {2, yesterday0700 + 540, "起きて", "v.mp3"},
            {3, yesterday0700 + 1080, "起きて", "v.mp3"},
            {4, today0700 - 1800, "meeting", "m.mp3"},
            {5, today0700, "起きて", "v.mp3"}});
    service::PassResult r = alarms.runPass(kNow);
    EXPECT_EQ(r.missed, 5);
    EXPECT_TRUE(player.played.empty());
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_TRUE(notifier.shown[0].missed && notifier.shown[1].missed);
    EXPECT_EQ(notifier.shown[0].body, "Missed at 2027-01-14 07:00 (4 times, until 07:00): 起きて");
    EXPECT_EQ(notifier.shown[1].body, "Missed at 06:30: meeting");
    EXPECT_TRUE(spoolRows().empty());
    unsetenv("TZ");
}

TEST_F(AlarmServiceTest, ARowTheAppPostsAgainAfterItRangDoesNotRingTwice) {
    // The app computed its re-posting a moment before the fire time and committed it just
    // after the service had removed the rung row, so the row comes back (with another id).
    repost({{1, kNow, "wake up", "v.mp3"}, {2, kNow + 540, "wake up", "v.mp3"}});
    EXPECT_EQ(alarms.runPass(kNow).rung, 1);
    repost({{7, kNow, "wake up", "v.mp3"}, {8, kNow + 540, "wake up", "v.mp3"}});
    service::PassResult r = alarms.runPass(kNow + 1);
    EXPECT_EQ(r.rung, 0);
    EXPECT_EQ(notifier.shown.size(), 1u);
    ASSERT_EQ(spoolRows().size(), 1u);
    EXPECT_EQ(spoolRows()[0].id, 8);
    // A different notification at the same second is not mistaken for it.
    repost({{9, kNow + 2, "meeting", "m.mp3"}});
    EXPECT_EQ(alarms.runPass(kNow + 2).rung, 1);
}

TEST_F(AlarmServiceTest, RingsWithWhicheverOutputWorksAndKeepsTheRowWhenNeitherDoes) {
    const struct {
        bool notifierUp;
        service::SoundResult sound;
        bool rung;
    } cases[] = {
        {true, service::SoundResult::Played, true},
        {true, service::SoundResult::NoDevice, true},
        {false, service::SoundResult::Played, true},
        {false, service::SoundResult::PlayedDefault, true},
        {false, service::SoundResult::NoDevice, false},
    };
    std::int64_t t = kNow;
    for (const auto& c : cases) {
        notifier.available = c.notifierUp;
        player.answer = c.sound;
        repost({{1, t, "alarm", "v.mp3"}});
        service::PassResult r = alarms.runPass(t);
        EXPECT_EQ(r.rung, c.rung ? 1 : 0) << "notifier " << c.notifierUp;
        EXPECT_EQ(r.retry, c.rung ? 0 : 1);
        EXPECT_EQ(spoolRows().size(), c.rung ? 0u : 1u);
        t += 100;
    }
    // Kept for a retry: it rings once an output is back, while still within ten minutes ...
    notifier.available = true;
    EXPECT_EQ(alarms.runPass(t - 100 + 5).rung, 1);
    // ... and past that it is only shown as missed.
    notifier.available = false;
    repost({{2, t, "alarm", "v.mp3"}});
    EXPECT_EQ(alarms.runPass(t).retry, 1);
    notifier.available = true;
    service::PassResult r = alarms.runPass(t + 601);
    EXPECT_EQ(r.missed, 1);
    EXPECT_TRUE(notifier.shown.back().missed);
}

TEST_F(AlarmServiceTest, FollowsTheSpoolWhenTheFileIsReplacedAndSurvivesADamagedOne) {
    repost({{1, kNow + 10, "first", "a.mp3"}});
    EXPECT_EQ(*alarms.runPass(kNow).nextFireAt, kNow + 10);

    // The app moves a damaged spool aside and starts a new file.
    std::filesystem::rename(spoolPath(), spoolPath() + ".broken");
    std::filesystem::remove(spoolPath() + "-wal");
    std::filesystem::remove(spoolPath() + "-shm");
    repost({{1, kNow + 20, "second", "b.mp3"}});
    EXPECT_EQ(*alarms.runPass(kNow).nextFireAt, kNow + 20);

    // A file that is not a database: nothing rings, nothing crashes, and the next good file
    // is picked up.
    std::filesystem::remove(spoolPath());
    std::filesystem::remove(spoolPath() + "-wal");
    std::filesystem::remove(spoolPath() + "-shm");
    std::ofstream(spoolPath()) << std::string(4096, 'x');
    service::PassResult r = alarms.runPass(kNow);
    EXPECT_FALSE(r.spoolOpen);
    EXPECT_FALSE(r.nextFireAt);
    std::filesystem::remove(spoolPath());
    repost({{1, kNow, "third", "c.mp3"}});
    r = alarms.runPass(kNow);
    EXPECT_TRUE(r.spoolOpen);
    EXPECT_EQ(r.rung, 1);
    EXPECT_EQ(notifier.shown.back().body, "third");
}

// The damage shows only when the service reads the page: the table, or the index that finds the
// due rows. Said once, not at every pass; the service rings again once the app (its desktop
// host) has moved the file aside and started a new spool.
TEST_F(AlarmServiceTest, DamagedSpoolPageIsReportedOnceAndTheRebuiltSpoolRings) {
    for (const char* page : {"notifications", "notifications_fire_at"}) {
        SCOPED_TRACE(page);
        repost({{1, kNow + 10, "before", "a.mp3"}});
        ASSERT_EQ(*alarms.runPass(kNow).nextFireAt, kNow + 10);
        kiraru::test::damagePage(spoolPath(), page);

        ::testing::internal::CaptureStderr();
        for (int pass = 0; pass < 4; ++pass) {
            service::PassResult r = alarms.runPass(kNow + pass);
            EXPECT_FALSE(r.spoolOpen);
            EXPECT_FALSE(r.nextFireAt);
        }
        const std::string log = ::testing::internal::GetCapturedStderr();
        size_t mentions = 0;
        for (size_t p = log.find("damaged"); p != std::string::npos; p = log.find("damaged", p + 1))
            ++mentions;
        EXPECT_EQ(mentions, 1u) << log;

        stage::Clock clock;
        clock.fix(kNow);
        {
            host::DesktopHost app(dir.str(), clock);
            app.beginReposting();
            app.cancelLocalNotification();
            app.showLocalNotification(std::string("after ") + page, 5, 1, "b.mp3");
            app.commitReposting();
            ASSERT_EQ(app.repostingError(), "");
        }
        service::PassResult r = alarms.runPass(kNow + 5);
        EXPECT_TRUE(r.spoolOpen);
        EXPECT_EQ(r.rung, 1);
        EXPECT_EQ(notifier.shown.back().body, std::string("after ") + page);
    }
}

}  // namespace
