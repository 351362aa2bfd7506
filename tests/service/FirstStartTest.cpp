#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "service/FirstStart.h"
#include "service/ServiceTestSupport.h"

namespace fs = std::filesystem;
using service::FirstStartResult;

namespace {

class FirstStartTest : public ::testing::Test {
  protected:
    servicetest::TempDir dir{"first-start"};
    std::string runtime;  // holds a socket: its path must stay short, so not in the build tree
    service::SharedService shared;
    service::ServiceCommand command;

    void SetUp() override {
        char tmpl[] = "/tmp/kiraru-fs-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        runtime = tmpl;
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // Pointing the shared folders into the temporary tree keeps a package installed on the
        // test machine from changing the outcome.
        shared.enabledUnitDirs = {dir / "etc/systemd/user/default.target.wants"};
        shared.autostartDirs = {dir / "etc/xdg/autostart"};
        command = {dir / "bin/kiraru-alarmd", dir / "data", dir / "assets", ""};
        // The script logs its arguments and then exits with FAKE_SYSTEMCTL_STATUS, or 0 when that
        // is unset, so a test can switch to failure through the environment without rewriting the
        // script.
        std::ofstream(dir / "systemctl") << "#!/bin/sh\necho \"$*\" >> '" << (dir / "systemctl.log")
                                         << "'\nexit ${FAKE_SYSTEMCTL_STATUS:-0}\n";
        fs::permissions(dir / "systemctl", fs::perms::owner_all);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("FAKE_SYSTEMCTL_STATUS");
        std::error_code ec;
        fs::remove_all(runtime, ec);
    }
    void pretendSystemdUserSession() {
        ASSERT_TRUE(servicetest::pretendSystemdUserSession(runtime));
    }
    FirstStartResult start() {
        return service::installServiceOnFirstStart(command, shared, dir / "systemctl");
    }
    // What the stand-in systemctl was asked since the last call.
    std::string systemctlCalls() {
        // Reading consumes the log. If systemctl was not called there is no file, and the result
        // is an empty string.
        std::ifstream in(dir / "systemctl.log");
        std::stringstream ss;
        ss << in.rdbuf();
        fs::remove(dir / "systemctl.log");
        return ss.str();
    }
};

TEST_F(FirstStartTest, FirstStartInstallsTheUserUnitOnceAndUninstallStaysUndone) {
    pretendSystemdUserSession();
    FirstStartResult r = start();
    EXPECT_EQ(r.status, FirstStartResult::Installed) << r.message;
    EXPECT_EQ(r.method, service::InstallMethod::Systemd);
    EXPECT_EQ(r.file, service::unitFilePath());
    EXPECT_TRUE(fs::exists(service::unitFilePath()));
    EXPECT_EQ(systemctlCalls(),
              "--user daemon-reload\n--user enable --now kiraru-alarmd.service\n");

    EXPECT_EQ(start().status, FirstStartResult::NotFirst);
    EXPECT_EQ(systemctlCalls(), "");

    ASSERT_TRUE(service::uninstall(dir / "systemctl").ok);
    // Uninstalling makes systemctl calls of its own; they are dropped here so that the check below
    // sees only those of the next start.
    systemctlCalls();
    EXPECT_EQ(start().status, FirstStartResult::NotFirst);
    EXPECT_FALSE(fs::exists(service::unitFilePath()));
    EXPECT_EQ(systemctlCalls(), "");
}

TEST_F(FirstStartTest, WithoutASystemdSessionTheAutostartEntryIsInstalled) {
    FirstStartResult r = start();
    EXPECT_EQ(r.status, FirstStartResult::Installed) << r.message;
    EXPECT_EQ(r.method, service::InstallMethod::Autostart);
    EXPECT_TRUE(fs::exists(service::autostartFilePath()));
    EXPECT_EQ(systemctlCalls(), "");
    EXPECT_EQ(start().status, FirstStartResult::NotFirst);
}

TEST_F(FirstStartTest, SharedInstallationOrTheUsersOwnIsLeftAlone) {
    // The package's unit, enabled for every user, under systemd; its autostart entry elsewhere.
    fs::create_directories(shared.enabledUnitDirs[0]);
    std::ofstream(fs::path(shared.enabledUnitDirs[0]) / "kiraru-alarmd.service") << "";
    fs::create_directories(shared.autostartDirs[0]);
    std::ofstream(fs::path(shared.autostartDirs[0]) / "kiraru-alarmd.desktop") << "";
    // No socket exists yet, so this start looks for the shared autostart entry; the next one, with
    // the socket made, looks for the shared unit.
    EXPECT_EQ(start().status, FirstStartResult::Shared);
    pretendSystemdUserSession();
    EXPECT_EQ(start().status, FirstStartResult::Shared);
    EXPECT_FALSE(fs::exists(service::firstStartMarkerPath()));

    // The unit is installed but not enabled for everyone: the user's own one, made earlier by
    // kiraru-ctl, counts as done.
    fs::remove_all(dir / "etc");
    fs::create_directories(fs::path(service::unitFilePath()).parent_path());
    std::ofstream(service::unitFilePath()) << "[Unit]\n";
    EXPECT_EQ(start().status, FirstStartResult::NotFirst);
    // The marker is written although nothing was installed, so later starts are settled too.
    EXPECT_TRUE(fs::exists(service::firstStartMarkerPath()));
    EXPECT_EQ(systemctlCalls(), "");
}

TEST_F(FirstStartTest, AFailedInstallIsTriedAgainAtTheNextStart) {
    pretendSystemdUserSession();
    setenv("FAKE_SYSTEMCTL_STATUS", "1", 1);
    FirstStartResult r = start();
    EXPECT_EQ(r.status, FirstStartResult::Failed);
    EXPECT_NE(r.message.find("systemctl --user failed"), std::string::npos) << r.message;
    // Without a marker the next start still counts as the first, which is what allows the retry
    // below.
    EXPECT_FALSE(fs::exists(service::firstStartMarkerPath()));
    unsetenv("FAKE_SYSTEMCTL_STATUS");
    systemctlCalls();
    EXPECT_EQ(start().status, FirstStartResult::Installed);
}

}  // namespace
