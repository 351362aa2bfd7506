#pragma once
// The end-to-end fixture: a private session bus with the recording notification server, a data
// directory, an asset tree with sound fixtures, and kiraru-alarmd processes started and always
// stopped by the test.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "host/NotificationSpool.h"
#include "service/InstanceLock.h"
#include "service/ServiceTestSupport.h"
#include "tools/kiraru-alarmd/E2eSupport.h"

namespace alarmdtest {

namespace fs = std::filesystem;
using e2e::Process;
using e2e::Shown;
using host::NotificationSpool;
using host::SpooledNotification;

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
        // A service the test had started detached (as the app does) never outlives the test.
        if (auto pid = service::InstanceLock::holder(data); pid && *pid > 0) ::kill(*pid, SIGKILL);
        if (recorderPid > 0) ::kill(recorderPid, SIGTERM);
        if (!bus.wait(5)) bus.kill(SIGKILL);
        if (HasFailure()) std::cerr << "--- service log:\n" << e2e::readFile(log) << "---\n";
    }

    // A private session bus (dbus-run-session) with the recording notification server.
    void startBus(const std::vector<std::string>& serverArgs = {}) {
        std::vector<std::string> argv = {"dbus-run-session", "--",    "/usr/bin/python3",
                                         RECORDER_SCRIPT,    records, dir / "ready"};
        argv.insert(argv.end(), serverArgs.begin(), serverArgs.end());
        startSession(argv);
    }
    // A private session bus with Debian's dunst on an Xvfb display (its log: dir/dunst.log),
    // with Debian's configuration or none (dunst's built-in defaults).
    void startDunst(bool debianConfig) {
        std::vector<std::string> argv = {"dbus-run-session", "--",          "/usr/bin/python3",
                                         DUNST_SCRIPT,       dir / "ready", dir.str()};
        if (!debianConfig) argv.push_back("--no-config");
        startSession(argv);
    }
    // What `dunstctl ARGS` prints on this test's bus.
    std::string dunstctl(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"dunstctl"};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = dir / "dunstctl.out";
        std::filesystem::remove(out);
        Process p;
        if (!p.start(argv, {{"DBUS_SESSION_BUS_ADDRESS", busAddress}}, out, dir / "dunstctl.err"))
            return {};
        p.wait(10);
        return e2e::readFile(out);
    }

    void startSession(const std::vector<std::string>& argv) {
        const std::string ready = dir / "ready";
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

    struct CtlResult {
        int status = -1;
        std::string out, err;
    };
    // kiraru-ctl on this test's data directory, with the build's asset tree (for the voice
    // texts), TZ=UTC, the test's bus and a configuration folder of its own.
    CtlResult ctl(std::vector<std::string> args) {
        std::vector<std::string> argv = {CTL_BIN, "--data-dir", data, "--assets", KIRARU_ASSET_DIR};
        argv.insert(argv.end(), args.begin(), args.end());
        std::map<std::string, std::string> env = serviceEnv();
        env["XDG_CONFIG_HOME"] = dir / "config";
        env["XDG_RUNTIME_DIR"] = dir / "runtime";
        fs::create_directories(dir / "runtime");
        const std::string out = dir / "ctl.out", err = dir / "ctl.err";
        fs::remove(out);
        fs::remove(err);
        Process p;
        CtlResult r;
        if (!p.start(argv, env, out, err)) return r;
        r.status = p.wait(30).value_or(-1);
        r.out = e2e::readFile(out);
        r.err = e2e::readFile(err);
        return r;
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

inline std::int64_t now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace alarmdtest
