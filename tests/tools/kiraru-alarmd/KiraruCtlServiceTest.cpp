// The alarm service driven as the user and the app drive it: alarms and schedules saved with
// kiraru-ctl (which re-posts the spool as the app does), and the service started, installed,
// queried and removed with `kiraru-ctl service`.

#include <gtest/gtest.h>

#include "tools/kiraru-alarmd/AlarmdFixture.h"

using namespace alarmdtest;

namespace {

// Alarms ring at whole minutes. So as not to wait for one, the app (kiraru-ctl --now) and the
// service (--clock-offset) both run on a clock set a few seconds before the next minute: long
// enough for the tool and the service to start on a loaded machine.
constexpr std::int64_t kLead = 4;
struct ShiftedClock {
    std::int64_t minute;  // the shifted clock's coming minute
    std::int64_t offset;  // shifted minus real
    std::int64_t realFire() const { return minute - offset; }
    std::string hhmm() const {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(minute / 3600 % 24),
                      static_cast<int>(minute / 60 % 60));
        return buf;
    }
    std::string date() const {
        std::time_t t = static_cast<std::time_t>(minute);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
        return buf;
    }
};

ShiftedClock shiftedClock(std::int64_t lead) {
    const std::int64_t real = now();
    const std::int64_t minute = (real / 60 + 2) * 60;
    return {minute, minute - lead - real};
}

TEST_F(AlarmdTest, AnAlarmSetWithKiraruCtlRingsAtItsMinuteWithItsVoiceLineAndVoice) {
    startBus();
    const ShiftedClock clock = shiftedClock(kLead);
    const std::string appNow = std::to_string(clock.minute - kLead);
    CtlResult set =
        ctl({"--now", appNow, "alarm", "set", clock.hhmm(), "--days", "daily", "--snooze", "2x1"});
    ASSERT_EQ(set.status, 0) << set.err;
    std::vector<SpooledNotification> posted = spoolRows();
    ASSERT_EQ(posted.size(), 8u) << "two snoozes today, then the other six days";
    ASSERT_EQ(posted[0].fireAt, clock.minute);
    ASSERT_FALSE(posted[0].message.empty());
    // The voice file the alarm posts, present in the service's asset tree.
    servicetest::writeSquareWav(fs::path(assets) / posted[0].sound, kVoiceLoudness, 0.3);

    startService({"--clock-offset", std::to_string(clock.offset)});
    CtlResult status = ctl({"--now", appNow, "service", "status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find("\"running\":true"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("\"pending\":8,\"next_fire_at\":" + std::to_string(clock.minute)),
              std::string::npos)
        << status.out;

    std::vector<Shown> shown = waitShown(1, 8);
    ASSERT_EQ(shown.size(), 1u);
    expectAlarm(shown[0], posted[0].message, static_cast<double>(clock.realFire()));
    EXPECT_TRUE(waitLog("sound " + posted[0].sound + ": played", 3));
    EXPECT_TRUE(
        e2e::waitUntil([&] { return servicetest::peakOfDiskAudio(audio) == kVoiceLoudness; }, 5));
    EXPECT_EQ(spoolRows().size(), 7u) << "the snooze a minute later still waits";
}

TEST_F(AlarmdTest, ARescheduleByKiraruCtlWhileTheServiceSleepsMovesTheAlarm) {
    startBus();
    const ShiftedClock clock = shiftedClock(kLead);
    const std::string appNow = std::to_string(clock.minute - kLead);
    // Set for ten minutes later first; the service sleeps towards that.
    const ShiftedClock later{clock.minute + 600, clock.offset};
    ASSERT_EQ(ctl({"--now", appNow, "alarm", "set", later.hhmm(), "--days", "daily"}).status, 0);
    ASSERT_EQ(spoolRows().at(0).fireAt, later.minute);
    startService({"--clock-offset", std::to_string(clock.offset)});

    // The stored alarm moved to the coming minute, then re-posted as the app's timer does.
    const int hour = static_cast<int>(clock.minute / 3600 % 24);
    const int minute = static_cast<int>(clock.minute / 60 % 60);
    ASSERT_EQ(ctl({"set", "alarm_hour", std::to_string(hour), "--type", "int"}).status, 0);
    ASSERT_EQ(ctl({"set", "alarm_min", std::to_string(minute), "--type", "int"}).status, 0);
    CtlResult r = ctl({"--now", appNow, "reschedule"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(spoolRows().at(0).fireAt, clock.minute);
    const std::string message = spoolRows().at(0).message;

    std::vector<Shown> shown = waitShown(1, 8);
    ASSERT_EQ(shown.size(), 1u);
    expectAlarm(shown[0], message, static_cast<double>(clock.realFire()));
    // Nothing rang for the old time, which is no longer in the spool.
    for (const SpooledNotification& n : spoolRows()) EXPECT_NE(n.fireAt, later.minute);
}

TEST_F(AlarmdTest, AScheduleMessageWithMarkupFromKiraruCtlArrivesUnchanged) {
    startBus();  // a server that reads markup
    const ShiftedClock clock = shiftedClock(kLead);
    const std::string message = "<b>\"Tea\" & 'me'</b>";
    CtlResult add = ctl({"--now", std::to_string(clock.minute - kLead), "schedule", "add",
                         clock.date() + " " + clock.hhmm(), "--message", message});
    ASSERT_EQ(add.status, 0) << add.err;
    ASSERT_EQ(spoolRows().size(), 1u);
    startService({"--clock-offset", std::to_string(clock.offset)});
    std::vector<Shown> shown = waitShown(1, 8);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(e2e::renderedMarkup(shown[0].body), message) << shown[0].body;
    EXPECT_EQ(shown[0].urgency, 2);
    EXPECT_LE(shown[0].time, static_cast<double>(clock.realFire()) + kOnTime);
}

TEST_F(AlarmdTest, TheAppsStartUpStartsTheServiceOnceAndUninstallStopsIt) {
    startBus();
    CtlResult r = ctl({"service", "status"});
    EXPECT_EQ(r.out,
              "{\"running\":false,\"pid\":null,\"installed\":null,\"pending\":0,"
              "\"next_fire_at\":null,\"next_message\":null}\n");

    // What the app does at start: the service runs afterwards, in a session of its own.
    r = ctl({"service", "start"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"start\":\"started\"}\n");
    r = ctl({"service", "status"});
    EXPECT_NE(r.out.find("\"running\":true,\"pid\":"), std::string::npos) << r.out;
    const pid_t pid = static_cast<pid_t>(std::atoi(r.out.c_str() + r.out.find("\"pid\":") + 6));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::getsid(pid), pid) << "detached from the starting app";
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd"), "/")
        << "holds no folder busy";
    // A second app start leaves it alone.
    EXPECT_EQ(ctl({"service", "start"}).out, "{\"start\":\"already_running\"}\n");

    // It rings like any other.
    repost({{1, now() + 1, "from the started service", "voice/wake.wav"}});
    EXPECT_EQ(waitShown(1, 6).size(), 1u);

    // Installed for the next login (no systemd user manager here: an autostart entry).
    r = ctl({"service", "install"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"installed\":\"autostart\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"start\":\"already_running\""), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir / "config/autostart/kiraru-alarmd.desktop"));
    EXPECT_NE(ctl({"service", "status"}).out.find("\"installed\":\"autostart\""),
              std::string::npos);

    r = ctl({"service", "uninstall"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"stopped\":true"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "config/autostart/kiraru-alarmd.desktop"));
    EXPECT_NE(ctl({"service", "status"})
                  .out.find("\"running\":false,\"pid\":null,"
                            "\"installed\":null"),
              std::string::npos);
    if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
}

}  // namespace
