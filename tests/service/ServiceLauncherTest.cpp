/*
 * Checks how the app brings up the alarm service, using shell scripts in place of systemctl and
 * the service program. Both scripts append to one log, so the test sees which were called, in what
 * order and with which arguments, while their exit statuses steer the launcher from one path to
 * the next. The single test runs a table of cases first, then a service that is already running,
 * and last how folder arguments are resolved. These stages share the scripts, the log and the
 * environment, so their order matters.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "service/InstanceLock.h"
#include "service/ServiceLauncher.h"
#include "service/ServiceTestSupport.h"
#include "service/ServiceUnit.h"

namespace fs = std::filesystem;
using service::LaunchResult;

namespace {

void writeScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// The app's start-up: nothing when the service runs; the installed systemd unit when there is
// one and a user manager to start it; else the program itself, detached, judged by the exit
// status of its --detach handshake.
TEST(ServiceLauncher, StartsTheServiceTheWayItIsInstalledAndReportsWhatHappened) {
    servicetest::TempDir dir("service-launcher");
    // A Unix socket path has to fit in sun_path, so the runtime folder sits directly under /tmp.
    char tmpl[] = "/tmp/kiraru-rt-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string runtime = tmpl;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    fs::create_directories(runtime + "/systemd");
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (runtime + "/systemd/private").c_str());
    // Binding creates the socket file, and closing the descriptor leaves it in place; the file is
    // what marks a user manager as present.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(s);

    const std::string log = dir / "calls.log";
    const struct {
        const char* name;
        bool unitInstalled;
        int systemctlStatus;
        int serviceStatus;  // what the started program's --detach handshake exits with
        LaunchResult expected;
        // The exact log, in call order. In "unit fails, direct start" systemctl exits with 1, so
        // its line is followed by that of the directly started program.
        const char* calls;
    } cases[] = {
        {"unit started", true, 0, 0, LaunchResult::StartedBySystemd,
         "systemctl --user start kiraru-alarmd.service\n"},
        {"unit fails, direct start", true, 1, 0, LaunchResult::Started,
         "systemctl --user start kiraru-alarmd.service\n"
         "alarmd --data-dir D --assets A --app-command kiraru --detach\n"},
        {"no unit", false, 0, 0, LaunchResult::Started,
         "alarmd --data-dir D --assets A --app-command kiraru --detach\n"},
        {"another started first", false, 0, service::kExitAlreadyRunning,
         LaunchResult::AlreadyRunning,
         "alarmd --data-dir D --assets A --app-command kiraru --detach\n"},
        {"cannot run", false, 0, 1, LaunchResult::Failed,
         "alarmd --data-dir D --assets A --app-command kiraru --detach\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files could be left over from the case before, and either would falsify this one.
        fs::remove(log);
        fs::remove(service::unitFilePath());
        if (c.unitInstalled) {
            fs::create_directories(fs::path(service::unitFilePath()).parent_path());
            std::ofstream(service::unitFilePath()) << "[Service]\n";
        }
        writeScript(dir / "systemctl", "echo systemctl \"$@\" >> '" + log + "'; exit " +
                                           std::to_string(c.systemctlStatus));
        // The sed command shortens the temporary data and assets paths to D and A, so the expected
        // text can be a constant.
        writeScript(dir / "alarmd",
                    "echo alarmd \"$@\" | sed 's| [^ ]*/data | D |; s| [^ ]*/assets | A |' >> '" +
                        log + "'; exit " + std::to_string(c.serviceStatus));
        service::LaunchOptions options{dir / "data", dir / "assets", dir / "alarmd", "kiraru",
                                       dir / "systemctl"};
        EXPECT_EQ(service::ensureAlarmServiceRunning(options), c.expected);
        std::string calls;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) calls += line + "\n";
        EXPECT_EQ(calls, c.calls);
    }

    // A running service is left alone: nothing is started.
    auto lock = service::InstanceLock::acquire(dir / "data");
    ASSERT_TRUE(lock.lock);
    fs::remove(log);
    // The scripts from the last case are still in place and would write the log if called, so a
    // missing log proves that nothing was started.
    EXPECT_EQ(service::ensureAlarmServiceRunning(
                  {dir / "data", dir / "assets", dir / "alarmd", "", dir / "systemctl"}),
              LaunchResult::AlreadyRunning);
    EXPECT_FALSE(fs::exists(log));

    // Releasing the lock lets the launches below get past the check for a running service.
    lock.lock.reset();

    // The service is handed absolute, canonical folders whatever the caller was given, and
    // no folder at all (its own default) when given none.
    writeScript(dir / "alarmd", "echo alarmd \"$@\" >> '" + log + "'; exit 0");
    fs::create_directories(dir / "data/sub");
    const fs::path cwd = fs::current_path();
    // The relative folders below are resolved against this directory: "../sub/./../data-2" becomes
    // data/data-2 and "..//assets/" becomes data/assets. The test creates neither, so resolving
    // must also work for folders that do not exist.
    fs::current_path(dir / "data/sub");
    EXPECT_EQ(service::ensureAlarmServiceRunning(
                  {"../sub/./../data-2", "..//assets/", dir / "alarmd", "", dir / "systemctl"}),
              LaunchResult::Started);
    // With empty folders and an empty app command, --detach is the only argument left.
    EXPECT_EQ(service::ensureAlarmServiceRunning({"", "", dir / "alarmd", "", dir / "systemctl"}),
              LaunchResult::Started);
    fs::current_path(cwd);
    // The temporary folder may itself be reached through a symbolic link, so the expected text
    // needs the canonical form as well.
    const std::string base = fs::weakly_canonical(dir.path).string();
    std::string calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) calls += line + "\n";
    EXPECT_EQ(calls, "alarmd --data-dir " + base + "/data/data-2 --assets " + base +
                         "/data/assets --detach\nalarmd --detach\n");

    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(runtime);
}

}  // namespace
