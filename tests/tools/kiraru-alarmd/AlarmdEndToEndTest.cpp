// kiraru-alarmd end to end: the real service, a real (recording) notification server on a
// private session bus, SDL's disk audio driver, and spools written as the app writes them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "host/NotificationSpool.h"
#include "service/ServiceTestSupport.h"
#include "tools/kiraru-alarmd/E2eSupport.h"

namespace fs = std::filesystem;
using e2e::Process;
using e2e::Shown;
using host::NotificationSpool;
using host::SpooledNotification;

namespace {

constexpr int16_t kVoiceLoudness = 12000;
constexpr int16_t kDefaultLoudness = 6000;
// A notification must arrive within this of its fire time. Generous against a loaded machine;
// the service itself wakes within a few milliseconds (see bench/alarmd).
constexpr double kOnTime = 1.0;

class AlarmdTest : public ::testing::Test {
  protected:
    servicetest::TempDir dir{
        "alarmd-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    std::string data = dir / "data";
    std::string assets = dir / "assets";
    std::string records = dir / "shown.txt";
    std::string audio = dir / "audio.raw";
    std::string log = dir / "alarmd.log";
    Process bus;
    pid_t recorderPid = 0;
    std::string busAddress;
    std::vector<std::unique_ptr<Process>> daemons;

    void SetUp() override {
        fs::create_directories(data);
        servicetest::writeSquareWav(fs::path(assets) / "voice/wake.wav", kVoiceLoudness, 0.3);
        servicetest::writeSquareWav(fs::path(assets) / "se/alarm_default.mp3", kDefaultLoudness,
                                    0.3);
    }

    void TearDown() override {
        for (auto& d : daemons) d->kill(SIGKILL);
        if (recorderPid > 0) ::kill(recorderPid, SIGTERM);
        if (!bus.wait(5)) bus.kill(SIGKILL);
        if (HasFailure()) std::cerr << "--- service log:\n" << e2e::readFile(log) << "---\n";
    }

    // A private session bus (dbus-run-session) with the recording notification server.
    void startBus(const std::vector<std::string>& serverArgs = {}) {
        const std::string ready = dir / "ready";
        std::vector<std::string> argv = {"dbus-run-session", "--",    "/usr/bin/python3",
                                         RECORDER_SCRIPT,    records, ready};
        argv.insert(argv.end(), serverArgs.begin(), serverArgs.end());
        ASSERT_TRUE(bus.start(argv, {}, dir / "bus.out", dir / "bus.err"));
        ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(ready); }, 15))
            << e2e::readFile(dir / "bus.err");
        std::istringstream lines(e2e::readFile(ready));
        lines >> busAddress >> recorderPid;
        ASSERT_FALSE(busAddress.empty());
    }

    std::map<std::string, std::string> serviceEnv(const std::string& audioDriver = "disk") const {
        return {{"DBUS_SESSION_BUS_ADDRESS", busAddress},
                {"SDL_AUDIODRIVER", audioDriver},
                {"SDL_DISKAUDIOFILE", audio},
                {"TZ", "UTC"}};
    }

    Process& startService(const std::vector<std::string>& extra = {},
                          const std::string& audioDriver = "disk") {
        auto p = std::make_unique<Process>();
        std::vector<std::string> argv = {ALARMD_BIN, "--data-dir", data, "--assets", assets};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const size_t before = e2e::countOf(e2e::readFile(log), "watching");
        EXPECT_TRUE(p->start(argv, serviceEnv(audioDriver), log, log));
        EXPECT_TRUE(e2e::waitUntil(
            [&] { return e2e::countOf(e2e::readFile(log), "watching") > before; }, 10))
            << e2e::readFile(log);
        daemons.push_back(std::move(p));
        return *daemons.back();
    }

    // One re-posting, as the desktop host writes it.
    void repost(const std::vector<SpooledNotification>& rows) {
        NotificationSpool spool(dir / "data/notifications.db");
        spool.begin();
        spool.clear();
        for (const auto& r : rows) spool.put(r);
        spool.commit();
    }
    std::vector<SpooledNotification> spoolRows() {
        return NotificationSpool(dir / "data/notifications.db").list();
    }

    std::vector<Shown> waitShown(size_t count, double seconds) {
        e2e::waitUntil([&] { return e2e::readShown(records).size() >= count; }, seconds);
        return e2e::readShown(records);
    }
    size_t logCount(const std::string& what) { return e2e::countOf(e2e::readFile(log), what); }
    bool waitLog(const std::string& what, double seconds, size_t count = 1) {
        return e2e::waitUntil([&] { return logCount(what) >= count; }, seconds);
    }

    static void expectAlarm(const Shown& s, const std::string& body, double fireAt) {
        EXPECT_EQ(s.summary, "Kiraru Alarm");
        EXPECT_EQ(s.app, "Kiraru Alarm");
        EXPECT_EQ(s.body, body);
        EXPECT_EQ(s.urgency, 2) << "alarms are critical";
        EXPECT_NE(s.actions.find("default"), std::string::npos) << "an action opens the app";
        EXPECT_NE(s.hints.find("desktop-entry=kiraru"), std::string::npos) << s.hints;
        EXPECT_FALSE(s.icon.empty());
        EXPECT_GE(s.time, fireAt - 0.01) << body << " came early";
        EXPECT_LE(s.time, fireAt + kOnTime) << body << " came late";
    }
};

std::int64_t now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

TEST_F(AlarmdTest, RingsEachNotificationOnceAtItsTimeWithItsTextAndVoice) {
    startBus({"--caps", "body,actions"});  // a server that shows bodies as plain text
    Process& service = startService();
    const std::int64_t t = now();
    repost({{1, t + 2, "おはよう！起きて", "voice/wake.wav"},
            {2, t + 3, "second, broken sound", "voice/missing.mp3"},
            {3, t + 120, "much later", "voice/wake.wav"}});

    std::vector<Shown> shown = waitShown(2, 10);
    ASSERT_EQ(shown.size(), 2u);
    expectAlarm(shown[0], "おはよう！起きて", static_cast<double>(t + 2));
    expectAlarm(shown[1], "second, broken sound", static_cast<double>(t + 3));
    EXPECT_TRUE(waitLog("rang notification 2", 3));
    EXPECT_EQ(logCount("rang notification 1 "), 1u);
    EXPECT_EQ(logCount("sound voice/wake.wav: played"), 1u);
    EXPECT_EQ(logCount("cannot play voice/missing.mp3"), 1u) << "one line for the broken file";
    EXPECT_EQ(logCount("sound voice/missing.mp3: default sound played"), 1u);
    // The last sound played to its end at full volume: the default alarm sound.
    EXPECT_TRUE(
        e2e::waitUntil([&] { return servicetest::peakOfDiskAudio(audio) == kDefaultLoudness; }, 5));

    // Each fired once and left the spool; the later one waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(e2e::readShown(records).size(), 2u);
    std::vector<SpooledNotification> left = spoolRows();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 3);

    service.signal(SIGTERM);
    EXPECT_EQ(service.wait(10), 0) << "stops cleanly on SIGTERM";
}

TEST_F(AlarmdTest, AMessageWithMarkupArrivesAsTheTextItWas) {
    const std::string message = "<b>会議</b> & 'tea' \"now\" <a href=x>";
    for (bool markupServer : {true, false}) {
        SCOPED_TRACE(markupServer ? "server reads markup" : "server shows plain text");
        std::filesystem::remove(records);
        startBus({"--caps", markupServer ? "body,body-markup,actions" : "body,actions"});
        startService();
        repost({{1, now() + 1, message, "voice/wake.wav"}});
        std::vector<Shown> shown = waitShown(1, 8);
        ASSERT_EQ(shown.size(), 1u);
        if (markupServer) {
            EXPECT_EQ(e2e::renderedMarkup(shown[0].body), message) << shown[0].body;
        } else {
            EXPECT_EQ(shown[0].body, message);
        }
        daemons.back()->kill(SIGTERM);
        ::kill(recorderPid, SIGTERM);
        recorderPid = 0;
        ASSERT_TRUE(bus.wait(5));
        std::filesystem::remove(dir / "ready");
    }
}

TEST_F(AlarmdTest, ALateNotificationRingsAndAnOlderOneIsShownOnceAsMissed) {
    startBus();
    const std::int64_t t = now();
    repost({{1, t - 1500, "twenty-five minutes ago", "voice/wake.wav"},
            {2, t - 300, "five minutes ago", "voice/wake.wav"}});
    startService();
    std::vector<Shown> shown = waitShown(2, 5);
    ASSERT_EQ(shown.size(), 2u);
    const Shown& missed = shown[0];
    EXPECT_EQ(missed.urgency, 1) << "a missed one is quiet";
    EXPECT_EQ(missed.body.rfind("Missed at ", 0), 0u) << missed.body;
    EXPECT_NE(missed.body.find("twenty-five minutes ago"), std::string::npos);
    const Shown& late = shown[1];
    EXPECT_EQ(late.urgency, 2);
    EXPECT_EQ(late.body, "five minutes ago");
    EXPECT_TRUE(waitLog("rang notification 2", 3));
    EXPECT_EQ(logCount("sound voice/wake.wav: played"), 1u) << "only the late one sounds";
    EXPECT_TRUE(e2e::waitUntil([&] { return spoolRows().empty(); }, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(e2e::readShown(records).size(), 2u);
}

TEST_F(AlarmdTest, ARepostingWhileTheServiceSleepsIsPickedUp) {
    startBus();
    repost({{1, now() + 40, "the old set", "voice/wake.wav"}});
    startService();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::int64_t t = now();
    repost({{1, t + 2, "the new set", "voice/wake.wav"}});
    std::vector<Shown> shown = waitShown(1, 6);
    ASSERT_EQ(shown.size(), 1u);
    expectAlarm(shown[0], "the new set", static_cast<double>(t + 2));
    EXPECT_TRUE(e2e::waitUntil([&] { return spoolRows().empty(); }, 3));
}

TEST_F(AlarmdTest, KillingAndRestartingTheServiceLosesNothingStillPendingAndRepeatsNothing) {
    startBus();
    const std::int64_t t = now();
    repost({{1, t + 2, "before the kill", "voice/wake.wav"},
            {2, t + 5, "after the restart", "voice/wake.wav"}});
    Process& first = startService();
    ASSERT_EQ(waitShown(1, 6).size(), 1u);
    // Killed once the rung row has left the spool. (Killed between the notification and the
    // removal it would ring again after the restart: twice rather than never.)
    ASSERT_TRUE(e2e::waitUntil([&] { return spoolRows().size() == 1; }, 3));
    first.kill(SIGKILL);
    startService();
    std::vector<Shown> shown = waitShown(2, 8);
    ASSERT_EQ(shown.size(), 2u);
    expectAlarm(shown[0], "before the kill", static_cast<double>(t + 2));
    expectAlarm(shown[1], "after the restart", static_cast<double>(t + 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(e2e::readShown(records).size(), 2u);
}

TEST_F(AlarmdTest, ASecondInstanceExitsWithAClearMessage) {
    startBus();
    Process& running = startService();
    Process second;
    const std::string err = dir / "second.err";
    ASSERT_TRUE(second.start({ALARMD_BIN, "--data-dir", data, "--assets", assets}, serviceEnv(),
                             dir / "second.out", err));
    EXPECT_EQ(second.wait(10), 3);
    EXPECT_NE(e2e::readFile(err).find("already running for " + data + " (pid " +
                                      std::to_string(running.pid()) + ")"),
              std::string::npos)
        << e2e::readFile(err);
    EXPECT_TRUE(running.running());
}

TEST_F(AlarmdTest, WithoutANotificationServiceItStillSoundsAndShowsOnceTheServiceIsBack) {
    startBus({"--wait-for-usr1"});
    startService();
    const std::int64_t t = now();
    repost({{1, t + 1, "heard, not seen", "voice/wake.wav"},
            {2, t + 2, "heard again", "voice/wake.wav"}});
    ASSERT_TRUE(waitLog("rang notification 2", 8)) << e2e::readFile(log);
    EXPECT_EQ(logCount("not shown (no notification service)"), 2u);
    EXPECT_EQ(logCount("no notification service on the session bus"), 1u) << "logged once";
    EXPECT_EQ(logCount("sound voice/wake.wav: played"), 2u);

    ::kill(recorderPid, SIGUSR1);
    ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(dir / "ready.owned"); }, 5));
    const std::int64_t t2 = now();
    repost({{3, t2 + 1, "seen now", "voice/wake.wav"}});
    std::vector<Shown> shown = waitShown(1, 6);
    ASSERT_EQ(shown.size(), 1u);
    expectAlarm(shown[0], "seen now", static_cast<double>(t2 + 1));
    EXPECT_EQ(logCount("notification service available again"), 1u);
}

TEST_F(AlarmdTest, WithoutASoundDeviceItStillShowsTheNotification) {
    startBus();
    startService({}, "no-such-audio-driver");
    const std::int64_t t = now();
    repost({{1, t + 1, "seen, not heard", "voice/wake.wav"},
            {2, t + 2, "seen again", "voice/wake.wav"}});
    std::vector<Shown> shown = waitShown(2, 8);
    ASSERT_EQ(shown.size(), 2u);
    expectAlarm(shown[0], "seen, not heard", static_cast<double>(t + 1));
    EXPECT_TRUE(waitLog("rang notification 2", 3));
    EXPECT_EQ(logCount("no sound device"), 3u) << "one warning, then each ring says so";
    EXPECT_TRUE(spoolRows().empty());
}

TEST_F(AlarmdTest, TheNotificationsActionOpensTheAppWithoutAShell) {
    startBus({"--invoke", "default"});
    // A program whose path a shell would read as two commands.
    const fs::path app = dir.path / "my app; touch injected" / "kiraru";
    fs::create_directories(app.parent_path());
    std::ofstream(app) << "#!/bin/sh\necho opened > '" << (dir / "opened") << "'\n";
    fs::permissions(app, fs::perms::owner_all);
    startService({"--app-command", app.string()});
    repost({{1, now() + 1, "tap me", "voice/wake.wav"}});
    ASSERT_EQ(waitShown(1, 6).size(), 1u);
    EXPECT_TRUE(e2e::waitUntil([&] { return fs::exists(dir / "opened"); }, 5))
        << e2e::readFile(log);
    EXPECT_FALSE(fs::exists("injected"));
    EXPECT_FALSE(fs::exists(dir / "injected"));
}

}  // namespace
