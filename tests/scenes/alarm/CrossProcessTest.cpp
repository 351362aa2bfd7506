// The app open on the home screen while kiraru-ctl sets the alarm in another process: the app's
// next periodic re-posting posts the new alarm, not the one it had read at start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/NotificationSpool.h"
#include "scenes/alarm/ScreenScript.h"
#include "support/TempDir.h"

using namespace screentest;
using kiraru::test::TempDir;

namespace {

// The app on `--script -`: one command written, its one answer line read back.
class LiveApp {
  public:
    LiveApp(const std::string& dataDir, const std::string& screen) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<std::string> args = {"/usr/bin/env",
                                         "TZ=UTC",
                                         "SDL_AUDIODRIVER=dummy",
                                         kiraru::test::kiraruBinary(),
                                         "--headless",
                                         "--script",
                                         "-",
                                         "--data-dir",
                                         dataDir,
                                         "--first-screen",
                                         screen};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toApp_ = in[1];
        fromApp_ = out[0];
    }
    ~LiveApp() {
        if (toApp_ >= 0) ::close(toApp_);
        if (fromApp_ >= 0) ::close(fromApp_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The answer, or "" when the app gave none within 60 s.
    std::string send(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(toApp_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return {};
        while (buffer_.find('\n') == std::string::npos) {
            pollfd p{fromApp_, POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0) return {};
            char chunk[4096];
            const ssize_t n = ::read(fromApp_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        const size_t end = buffer_.find('\n');
        std::string answer = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return answer;
    }
    int quit() {
        send("quit");
        ::close(toApp_);
        toApp_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int toApp_ = -1, fromApp_ = -1;
    std::string buffer_;
};

}  // namespace

TEST(AlarmAcrossProcesses, AnAlarmSetWithKiraruCtlWhileTheAppIsOpenIsWhatTheAppRepostsNext) {
    TempDir dir;
    ASSERT_EQ(ctl(dir.str(), {"import-voices"}).status, 0);
    ASSERT_EQ(ctl(dir.str(), {"alarm", "set", "06:00", "--days", "daily"}, kT0).status, 0);

    LiveApp app(dir.str(), "home");
    ASSERT_NE(app.send("clock " + std::to_string(kT0)), "");
    // The home screen's first one-second tick re-posts the alarm it knows (06:00, every day).
    ASSERT_NE(app.send("wait 1.1"), "");
    ASSERT_NE(app.send("get alarm_hour int").find("\"value\":6"), std::string::npos);

    // Another process moves the alarm to Mondays at 07:30, twice five minutes apart.
    auto set =
        ctl(dir.str(), {"alarm", "set", "07:30", "--days", "mon", "--snooze", "2x5"}, kT0 + 5);
    ASSERT_EQ(set.status, 0) << set.err;
    const std::int64_t setByCtl = host::NotificationSpool(dir / "notifications.db").generation();

    // Half a minute later the app re-posts from the records as they are now.
    ASSERT_NE(app.send("clock " + std::to_string(kT0 + 40)), "");
    ASSERT_NE(app.send("wait 1.1"), "");
    EXPECT_NE(app.send("get alarm_hour int").find("\"value\":7"), std::string::npos);
    app.quit();
    EXPECT_GT(host::NotificationSpool(dir / "notifications.db").generation(), setByCtl)
        << "the app re-posted after kiraru-ctl";

    auto spooled = ctl(dir.str(), {"notifications"});
    rapidjson::Document d;
    d.Parse(spooled.out.c_str());
    ASSERT_TRUE(d.IsArray()) << spooled.out;
    // Monday 2026-12-28 07:30 UTC and its snooze: nothing of the old 06:00 alarm.
    const long long monday = 1798443000;
    ASSERT_EQ(d.Size(), 2u) << spooled.out;
    EXPECT_EQ(d[0]["fire_at"].GetInt64(), monday);
    EXPECT_EQ(d[1]["fire_at"].GetInt64(), monday + 300);
}
