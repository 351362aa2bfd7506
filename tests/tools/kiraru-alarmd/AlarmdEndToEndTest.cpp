// kiraru-alarmd end to end: the real service, a real (recording) notification server on a
// private session bus, SDL's disk audio driver, and spools written as the app writes them.

#include <gtest/gtest.h>

#include "host/DesktopHost.h"
#include "support/DamagedPage.h"
#include "tools/kiraru-alarmd/AlarmdFixture.h"

using namespace alarmdtest;

namespace {

TEST_F(AlarmdTest, RingsEachNotificationOnceAtItsTimeWithItsTextAndVoice) {
    startBus({"--caps", "body,actions"});  // a server that shows bodies as plain text
    Process& service = startService();
    // Taken once, so the due times in the spool and the times expected below share one base.
    const std::int64_t t = now();
    // Three cases in one spool: a sound that plays, a sound file that is missing, and a row due
    // two minutes later, well after the test has finished.
    repost({{1, t + 2, "おはよう！起きて", "voice/wake.wav"},
            {2, t + 3, "second, broken sound", "voice/missing.mp3"},
            {3, t + 120, "much later", "voice/wake.wav"}});

    std::vector<Shown> shown = waitShown(2, 10);
    ASSERT_EQ(shown.size(), 2u);
    expectAlarm(shown[0], "おはよう！起きて", static_cast<double>(t + 2));
    expectAlarm(shown[1], "second, broken sound", static_cast<double>(t + 3));
    EXPECT_TRUE(waitLog("rang notification 2", 3));
    // The space after the 1 keeps the count from matching numbers such as 10 or 12.
    EXPECT_EQ(logCount("rang notification 1 "), 1u);
    EXPECT_EQ(logCount("sound voice/wake.wav: played"), 1u);
    EXPECT_EQ(logCount("cannot play voice/missing.mp3"), 1u) << "one line for the broken file";
    // A missing sound must not silence the alarm: the failure is logged and the default sound
    // takes its place.
    EXPECT_EQ(logCount("sound voice/missing.mp3: default sound played"), 1u);
    // The last sound played to its end at full volume: the default alarm sound.
    EXPECT_TRUE(
        e2e::waitUntil([&] { return servicetest::peakOfDiskAudio(audio) == kDefaultLoudness; }, 5));

    // Each fired once and left the spool; the later one waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The pause above gives a wrongly repeated ring time to reach the recorder before the count is
    // checked again.
    EXPECT_EQ(e2e::readShown(records).size(), 2u);
    std::vector<SpooledNotification> left = spoolRows();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 3);

    // SIGTERM is the normal way to stop the service, so it has to exit with status 0 and not be
    // ended by the signal.
    service.signal(SIGTERM);
    EXPECT_EQ(service.wait(10), 0) << "stops cleanly on SIGTERM";
}

// The service outlives whoever started it: a relative folder is refused, and its defaults are
// absolute.
TEST_F(AlarmdTest, RefusesRelativeFoldersAndMakesItsDefaultsAbsolute) {
    // Base environment of each case. The empty values mask settings from the shell that runs the
    // tests, the bus address leads nowhere, and SDL's dummy driver needs no sound hardware.
    const std::map<std::string, std::string> none = {
        {"KIRARU_DATA_DIR", ""},
        {"KIRARU_ASSETS", ""},
        {"XDG_DATA_HOME", ""},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/none"},
        {"SDL_AUDIODRIVER", "dummy"}};
    // Each row gives arguments, extra environment and the option or variable the message has to
    // name. Rows about the assets folder also pass an absolute data folder, so the assets folder
    // is the one at fault. "./assets" counts as relative too.
    const struct {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        const char* named;
    } refused[] = {
        {{"--data-dir", "data"}, {}, "--data-dir"},
        {{"--data-dir", data, "--assets", "./assets"}, {}, "--assets"},
        {{}, {{"KIRARU_DATA_DIR", "data"}}, "KIRARU_DATA_DIR"},
        {{"--data-dir", data}, {{"KIRARU_ASSETS", "assets"}}, "KIRARU_ASSETS"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.named);
        std::map<std::string, std::string> env = none;
        for (const auto& [k, v] : c.env) env[k] = v;
        std::vector<std::string> argv = {ALARMD_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Removed before each case, so the message of an earlier case cannot satisfy the search.
        std::filesystem::remove(log);
        Process p;
        ASSERT_TRUE(p.start(argv, env, log, log));
        // Status 2 stands for a refused setting; a second instance for the same folder exits with
        // 3 instead.
        EXPECT_EQ(p.wait(10), 2);
        EXPECT_NE(e2e::readFile(log).find(std::string(c.named) + " must be an absolute path"),
                  std::string::npos)
            << e2e::readFile(log);
    }

    std::filesystem::remove(log);
    std::map<std::string, std::string> env = none;
    // The ".." is deliberate: the logged path must come out without it, which shows that the
    // default folder is normalised and not just joined to HOME. With XDG_DATA_HOME empty, the
    // default falls back to .local/share under HOME.
    env["HOME"] = dir / "home/../home";
    auto p = std::make_unique<Process>();
    ASSERT_TRUE(p->start({ALARMD_BIN}, env, log, log));
    // Moved in after the start has succeeded; daemons owns the process from here on.
    daemons.push_back(std::move(p));
    ASSERT_TRUE(waitLog("watching", 10)) << e2e::readFile(log);
    // weakly_canonical resolves symbolic links and ".." and also accepts a path whose last parts
    // do not exist, so the expected text has the same form as the logged one.
    const std::string home = std::filesystem::weakly_canonical(dir.path / "home").string();
    EXPECT_EQ(logCount("watching " + home + "/.local/share/kiraru/notifications.db (assets " +
                       std::filesystem::weakly_canonical(KIRARU_DEFAULT_ASSETS).string() + ")"),
              1u)
        << e2e::readFile(log);
}

// The service starts on a spool with a bad page (the table, or the index it finds due rows by):
// said once, not at every look; the app's next re-posting moves the file aside and the service
// rings from the new one.
TEST_F(AlarmdTest, ADamagedSpoolIsReportedOnceAndRingsAgainOnceTheAppRebuildsIt) {
    startBus();
    // Both rounds write to one log and one record file, so expected counts grow: 1 in the first
    // round, 2 in the second.
    size_t reports = 0;
    for (const char* page : {"notifications", "notifications_fire_at"}) {
        SCOPED_TRACE(page);
        // Due in ten minutes, so this row cannot ring during the test and each notification seen
        // comes from the rebuilt spool.
        repost({{1, now() + 600, "later", "voice/wake.wav"}});
        // The page is damaged before the service starts, so the service meets the damage at its
        // first look.
        kiraru::test::damagePage(dir / "data/notifications.db", page);
        Process& service = startService({"--check-interval", "1"});
        ASSERT_TRUE(waitLog("is damaged", 5, ++reports)) << e2e::readFile(log);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // two more looks
        // The service looks once a second here, so a report at each look would already have raised
        // the count.
        EXPECT_EQ(logCount("is damaged"), reports);

        stage::Clock clock;
        // Posts through the app's own host class, because the rebuilding of the damaged file under
        // test happens in its re-posting. The new set is the cancel and the show between begin and
        // commit.
        host::DesktopHost app(data, clock);
        app.beginReposting();
        app.cancelLocalNotification();
        app.showLocalNotification(std::string("rebuilt ") + page, 1, 1, "voice/wake.wav");
        app.commitReposting();
        ASSERT_EQ(app.repostingError(), "");
        const std::vector<Shown> shown = waitShown(reports, 6);
        ASSERT_EQ(shown.size(), reports);
        // The record still holds the first round's notification, so the newest entry is the one to
        // compare.
        EXPECT_EQ(shown.back().body, std::string("rebuilt ") + page);
        // Stopped before the next round, which damages the spool again and starts a service of its
        // own.
        service.signal(SIGTERM);
        EXPECT_EQ(service.wait(10), 0);
    }
    // One recovery for each of the two rounds.
    EXPECT_EQ(logCount("usable again"), 2u);
}

TEST_F(AlarmdTest, AMessageWithMarkupArrivesAsTheTextItWas) {
    // Holds what markup can trip over: a closed tag, an unclosed one, an ampersand and both kinds
    // of quotes, next to text outside ASCII.
    const std::string message = "<b>会議</b> & 'tea' \"now\" <a href=x>";
    for (bool markupServer : {true, false}) {
        SCOPED_TRACE(markupServer ? "server reads markup" : "server shows plain text");
        // Cleared so that waiting for one notification cannot be met by the one from the previous
        // round.
        std::filesystem::remove(records);
        // The capability list is what differs between the rounds. With body-markup the body has to
        // arrive escaped; without it, escapes would be visible to the user, so the text has to
        // arrive unchanged.
        startBus({"--caps", markupServer ? "body,body-markup,actions" : "body,actions"});
        startService();
        repost({{1, now() + 1, message, "voice/wake.wav"}});
        std::vector<Shown> shown = waitShown(1, 8);
        ASSERT_EQ(shown.size(), 1u);
        if (markupServer) {
            // Reads the body as a markup server would, so the comparison is with what the user
            // sees and not with one particular way of escaping.
            EXPECT_EQ(e2e::renderedMarkup(shown[0].body), message) << shown[0].body;
        } else {
            EXPECT_EQ(shown[0].body, message);
        }
        // The round is taken down by hand, since the next one starts a bus with other
        // capabilities.
        daemons.back()->kill(SIGTERM);
        ::kill(recorderPid, SIGTERM);
        // Cleared because the number may be reused by another process once the recorder has gone.
        recorderPid = 0;
        ASSERT_TRUE(bus.wait(5));
        // This file marks the recorder as up; a leftover one would make the next bus look ready
        // too early.
        std::filesystem::remove(dir / "ready");
    }
}

TEST_F(AlarmdTest, ALateNotificationRingsAndAnOlderOneIsShownOnceAsMissed) {
    startBus();
    const std::int64_t t = now();
    // 1500 and 300 seconds late: the first is past the point where an alarm still rings, the
    // second is not.
    repost({{1, t - 1500, "twenty-five minutes ago", "voice/wake.wav"},
            {2, t - 300, "five minutes ago", "voice/wake.wav"}});
    startService();
    std::vector<Shown> shown = waitShown(2, 5);
    ASSERT_EQ(shown.size(), 2u);
    // The overdue rows are handled in order of their due times, so the missed one comes first.
    const Shown& missed = shown[0];
    // In the desktop notification specification urgency 1 is normal and 2 is critical.
    EXPECT_EQ(missed.urgency, 1) << "a missed one is quiet";
    EXPECT_EQ(missed.body.rfind("Missed at ", 0), 0u) << missed.body;
    EXPECT_NE(missed.body.find("twenty-five minutes ago"), std::string::npos);
    const Shown& late = shown[1];
    EXPECT_EQ(late.urgency, 2);
    EXPECT_EQ(late.body, "five minutes ago");
    EXPECT_TRUE(waitLog("rang notification 2", 3));
    EXPECT_EQ(logCount("sound voice/wake.wav: played"), 1u) << "only the late one sounds";
    // The missed row leaves the spool as well; if it stayed, it would be shown again.
    EXPECT_TRUE(e2e::waitUntil([&] { return spoolRows().empty(); }, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(e2e::readShown(records).size(), 2u);
}

TEST_F(AlarmdTest, ARepostingWhileTheServiceSleepsIsPickedUp) {
    startBus();
    // Due in 40 seconds, longer than the test waits. If the service slept until then without
    // noticing the new set, nothing would be shown in time.
    repost({{1, now() + 40, "the old set", "voice/wake.wav"}});
    startService();
    // Gives the service time to read the old set and go to sleep on it before the new one arrives.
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
    // The three seconds between the rows leave room to kill and restart the service after the
    // first ring and before the second is due.
    repost({{1, t + 2, "before the kill", "voice/wake.wav"},
            {2, t + 5, "after the restart", "voice/wake.wav"}});
    Process& first = startService();
    ASSERT_EQ(waitShown(1, 6).size(), 1u);
    // Killed once the rung row has left the spool. (Killed between the notification and the
    // removal it would ring again after the restart: twice rather than never.)
    ASSERT_TRUE(e2e::waitUntil([&] { return spoolRows().size() == 1; }, 3));
    // SIGKILL cannot be caught, so the service gets no chance to save or tidy up: what the next
    // instance knows is what the spool already held.
    first.kill(SIGKILL);
    startService();
    // The record spans both instances, so two entries mean one ring from each and no repeat of the
    // first.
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
    // Same data folder as the running service, which is what makes the two collide. Its output
    // goes to files of its own, so the message cannot be confused with the first one's log.
    ASSERT_TRUE(second.start({ALARMD_BIN, "--data-dir", data, "--assets", assets}, serviceEnv(),
                             dir / "second.out", err));
    EXPECT_EQ(second.wait(10), 3);
    EXPECT_NE(e2e::readFile(err).find("already running for " + data + " (pid " +
                                      std::to_string(running.pid()) + ")"),
              std::string::npos)
        << e2e::readFile(err);
    // The refused second start must leave the first instance running.
    EXPECT_TRUE(running.running());
}

TEST_F(AlarmdTest, WithoutANotificationServiceItStillSoundsAndShowsOnceTheServiceIsBack) {
    // The bus is up, but the recorder does not act as the notification service until it receives
    // SIGUSR1.
    startBus({"--wait-for-usr1"});
    startService();
    const std::int64_t t = now();
    repost({{1, t + 1, "heard, not seen", "voice/wake.wav"},
            {2, t + 2, "heard again", "voice/wake.wav"}});
    ASSERT_TRUE(waitLog("rang notification 2", 8)) << e2e::readFile(log);
    // Reported for each ring, while the absence of the service itself is logged once for both.
    EXPECT_EQ(logCount("not shown (no notification service)"), 2u);
    EXPECT_EQ(logCount("no notification service on the session bus"), 1u) << "logged once";
    EXPECT_EQ(logCount("sound voice/wake.wav: played"), 2u);

    ::kill(recorderPid, SIGUSR1);
    // Waits until the recorder has taken over the service's name, so the next row rings with a
    // server present.
    ASSERT_TRUE(e2e::waitUntil([&] { return fs::exists(dir / "ready.owned"); }, 5));
    const std::int64_t t2 = now();
    repost({{3, t2 + 1, "seen now", "voice/wake.wav"}});
    // One entry is expected: the two alarms that rang unseen are not delivered afterwards.
    std::vector<Shown> shown = waitShown(1, 6);
    ASSERT_EQ(shown.size(), 1u);
    expectAlarm(shown[0], "seen now", static_cast<double>(t2 + 1));
    // Logged once the server has answered, which can be just after it recorded the call.
    EXPECT_TRUE(waitLog("notification service available again", 3));
    EXPECT_EQ(logCount("notification service available again"), 1u);
}

TEST_F(AlarmdTest, WithoutASoundDeviceItStillShowsTheNotification) {
    startBus();
    // SDL has no driver of this name, so opening the audio device fails.
    startService({}, "no-such-audio-driver");
    const std::int64_t t = now();
    repost({{1, t + 1, "seen, not heard", "voice/wake.wav"},
            {2, t + 2, "seen again", "voice/wake.wav"}});
    std::vector<Shown> shown = waitShown(2, 8);
    ASSERT_EQ(shown.size(), 2u);
    expectAlarm(shown[0], "seen, not heard", static_cast<double>(t + 1));
    EXPECT_TRUE(waitLog("rang notification 2", 3));
    // One warning plus one line for each of the two rings makes 3.
    EXPECT_EQ(logCount("no sound device"), 3u) << "one warning, then each ring says so";
    // A row counts as rung once it has been handled, even without sound; otherwise it would ring
    // again.
    EXPECT_TRUE(spoolRows().empty());
}

TEST_F(AlarmdTest, TheNotificationsActionOpensTheAppWithoutAShell) {
    // The recorder answers the notification with the "default" action, the one a click on the
    // notification itself stands for.
    startBus({"--invoke", "default"});
    // A program whose path a shell would read as two commands.
    const fs::path app = dir.path / "my app; touch injected" / "kiraru";
    fs::create_directories(app.parent_path());
    std::ofstream(app) << "#!/bin/sh\necho opened > '" << (dir / "opened") << "'\n";
    // The script is started directly as a program, so it needs the execute permission.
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

namespace {

// A session bus at a fixed address (so that it can come back there) with the recorder on it.
struct FixedBus {
    Process daemon, recorder;
    // Can be called again after stop(). The address and ready files of the earlier run are removed
    // first, or both waits below would succeed at once on old content.
    bool start(const std::string& socketPath, const std::string& records, const std::string& dir) {
        const std::string addressFile = dir + "/address";
        std::filesystem::remove(addressFile);
        std::filesystem::remove(dir + "/ready");
        // --nofork keeps the daemon as our own child process, so the signal in stop() reaches it.
        if (!daemon.start({"dbus-daemon", "--session", "--address=unix:path=" + socketPath,
                           "--nofork", "--print-address=1"},
                          {}, addressFile, dir + "/dbus.err")) {
            return false;
        }
        if (!e2e::waitUntil([&] { return !e2e::readFile(addressFile).empty(); }, 10)) return false;
        std::string address = e2e::readFile(addressFile);
        // The daemon prints its address as a line; the newline must not end up in the environment
        // variable.
        address.erase(address.find('\n'));
        return recorder.start({"/usr/bin/python3", RECORDER_SCRIPT, records, dir + "/ready"},
                              {{"DBUS_SESSION_BUS_ADDRESS", address}}, dir + "/rec.out",
                              dir + "/rec.err") &&
               e2e::waitUntil([&] { return std::filesystem::exists(dir + "/ready"); }, 10);
    }
    void stop() {
        // The recorder goes first, while the bus it is connected to still exists.
        recorder.kill(SIGTERM);
        daemon.kill(SIGTERM);
    }
};

TEST_F(AlarmdTest, WhenTheSessionBusGoesAwayItKeepsRingingAndUsesTheBusOnceItIsBack) {
    // The socket path must be short; the build tree may be deep.
    char tmpl[] = "/tmp/kiraru-bus-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so tmpl has to be a writable array and is read
    // after the call.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string socketDir = tmpl;
    const std::string socket = socketDir + "/bus";
    FixedBus fixed;
    ASSERT_TRUE(fixed.start(socket, records, dir.str())) << e2e::readFile(dir / "dbus.err");
    // Set by hand before the service starts, because this test runs its own bus in place of
    // startBus().
    busAddress = "unix:path=" + socket;
    Process& service = startService();

    repost({{1, now() + 1, "before", "voice/wake.wav"}});
    ASSERT_EQ(waitShown(1, 6).size(), 1u);

    fixed.stop();
    repost({{2, now() + 1, "no bus", "voice/wake.wav"}});
    EXPECT_TRUE(waitLog("rang notification 2", 6)) << e2e::readFile(log);
    // One for the ring with the bus and one for the ring without it: sound does not depend on the
    // bus.
    EXPECT_EQ(logCount("sound voice/wake.wav: played"), 2u);
    EXPECT_TRUE(service.running()) << "the service outlives its session bus";

    // Same socket path as before, so the address the running service was started with is valid
    // again.
    ASSERT_TRUE(fixed.start(socket, records, dir.str()));
    const std::int64_t t = now();
    repost({{3, t + 1, "bus is back", "voice/wake.wav"}});
    // The record is kept across the restart of the bus: "before" and "bus is back" make two, and
    // the alarm that rang without a bus is not shown later.
    std::vector<Shown> shown = waitShown(2, 6);
    ASSERT_EQ(shown.size(), 2u);
    expectAlarm(shown[1], "bus is back", static_cast<double>(t + 1));
    fixed.stop();
    // This folder lies outside the test's own temporary folder, so it is removed here.
    std::filesystem::remove_all(socketDir);
}

}  // namespace
