#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "service/ServiceTestSupport.h"
#include "service/ServiceUnit.h"
#include "service/Spawn.h"

namespace fs = std::filesystem;
using servicetest::TempDir;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A program that writes its arguments, NUL-separated, to `out`.
void writeArgRecorder(const fs::path& path, const fs::path& out) {
    // The script writes to a temporary name and renames it when done, so a test waiting for `out`
    // to appear never reads half a list. The path of `out` goes into the script between single
    // quotes and must not contain one itself.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
                        << out.string() << ".tmp' && mv '" << out.string() << ".tmp' '"
                        << out.string() << "'\n";
    fs::permissions(path, fs::perms::owner_all);
}

// Each argument ends with a NUL, so "a\0b\0" gives {"a", "b"} and empty arguments survive. Text
// after the last NUL is not returned.
std::vector<std::string> splitNul(const std::string& s) {
    std::vector<std::string> v;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\0') {
            v.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return v;
}

class ServiceUnitTest : public ::testing::Test {
  protected:
    TempDir dir{"service-unit"};
    // The runtime folder holds a socket, whose path must stay short: not under the build tree.
    std::string runtime;
    void SetUp() override {
        char tmpl[] = "/tmp/kiraru-rt-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        runtime = tmpl;
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(runtime, ec);
    }
    void pretendSystemdUserSession() {
        ASSERT_TRUE(servicetest::pretendSystemdUserSession(runtime));
    }
    // A stand-in for systemctl that logs each call's arguments as one line.
    std::string fakeSystemctl(int exitStatus) {
        // A second call overwrites the script at the same path but keeps the log, so the calls add
        // up over a whole test.
        const std::string path = dir / "systemctl";
        std::ofstream(path) << "#!/bin/sh\necho \"$*\" >> '" << (dir / "systemctl.log")
                            << "'\nexit " << exitStatus << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
};

TEST_F(ServiceUnitTest, QuotesArgumentsForEachFormat) {
    // An empty optional means the text cannot be expressed in that format and must be refused. In
    // the desktop column a backslash passes two layers of unescaping, first the entry's string
    // value and then the quoted Exec argument: back\slash is written with four backslashes, which
    // become two and then one.
    const struct {
        std::string arg;
        std::optional<std::string> systemdArg, systemdExe, desktop;
    } cases[] = {
        {"/usr/bin/kiraru-alarmd", "\"/usr/bin/kiraru-alarmd\"", "\"/usr/bin/kiraru-alarmd\"",
         "\"/usr/bin/kiraru-alarmd\""},
        {"/home/a b/data", "\"/home/a b/data\"", "\"/home/a b/data\"", "\"/home/a b/data\""},
        {"100%", "\"100%%\"", "\"100%%\"", "\"100%%\""},
        {"$HOME", "\"$$HOME\"", "\"$HOME\"", "\"\\\\$HOME\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\"", std::nullopt, "\"say \\\\\"hi\\\\\"\""},
        {"back\\slash", "\"back\\\\slash\"", std::nullopt, "\"back\\\\\\\\slash\""},
        {"`id`", "\"`id`\"", "\"`id`\"", "\"\\\\`id\\\\`\""},
        {"line\nbreak", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service::quoteForSystemd(c.arg), c.systemdArg) << c.arg;
        // The true flag selects the form for the program path, where "$" stays single, while
        // quotes and backslashes are refused.
        EXPECT_EQ(service::quoteForSystemd(c.arg, true), c.systemdExe) << c.arg;
        EXPECT_EQ(service::quoteForDesktopExec(c.arg), c.desktop) << c.arg;
    }
}

// GLib's own desktop-entry launcher reads the autostart entry back into exactly our arguments.
TEST_F(ServiceUnitTest, AutostartEntryStartsTheServiceWithItsArgumentsIntact) {
    // (GLib looks the program up before expanding "%%", so the program's own path has no "%".)
    const fs::path program = dir.path / "odd $dir 'q' \"dq\" `bt` back\\slash" / "kiraru-alarmd";
    writeArgRecorder(program, dir.path / "argv");
    service::ServiceCommand command{program.string(), "/data/with space/$HOME/100%",
                                    "/assets/\"quoted\"/back\\slash", "/opt/kiraru app/kiraru"};
    auto text = service::autostartFileText(command);
    ASSERT_TRUE(text);
    const std::string entry = dir / "kiraru-alarmd.desktop";
    std::ofstream(entry) << *text;

    // The odd characters in the program's path are tested here too, since GLib has to find that
    // program for the entry to load.
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr) << *text;
    GError* error = nullptr;
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
        << (error ? error->message : "");
    g_object_unref(info);
    // Launching does not wait for the program, so its output file is polled for up to 4 s (200
    // times 20 ms).
    for (int i = 0; i < 200 && !fs::exists(dir.path / "argv"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> expected = command.argv();
    // The script records "$@", which leaves out the program's own name.
    expected.erase(expected.begin());
    EXPECT_EQ(splitNul(readFile(dir / "argv")), expected);
}

TEST_F(ServiceUnitTest, UnitFileRestartsOnFailureButNotForASecondInstanceAndPassesSystemdsCheck) {
    const fs::path program = dir.path / "bin dir $x 100%" / "kiraru-alarmd";
    writeArgRecorder(program, dir.path / "argv");
    service::ServiceCommand command{program.string(), "/data/$HOME", "/assets", ""};
    auto text = service::unitFileText(command);
    ASSERT_TRUE(text);
    for (const char* line : {"Restart=on-failure", "SuccessExitStatus=3",
                             "RestartPreventExitStatus=3", "WantedBy=default.target"}) {
        // The line breaks on both sides make this match a whole line, not part of a longer one.
        EXPECT_NE(text->find(std::string("\n") + line + "\n"), std::string::npos) << line;
    }
    // "%" is doubled in the program path but "$" is not, whereas the data folder, an ordinary
    // argument, has its "$" doubled.
    EXPECT_NE(text->find("ExecStart=\"" + dir.str() + "/bin dir $x 100%%/kiraru-alarmd" +
                         "\" \"--data-dir\" \"/data/$$HOME\" \"--assets\" \"/assets\"\n"),
              std::string::npos)
        << *text;
    // A program path systemd would refuse is refused here, not written.
    command.binary = "/opt/a\"b/kiraru-alarmd";
    EXPECT_FALSE(service::unitFileText(command));

    // The skip comes last, so the text checks above have run even where the tool is absent.
    if (::access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "no systemd-analyze";
    const std::string unit = dir / service::kUnitName;
    // The refused path is still set from the check above; the valid one has to return before the
    // unit is written.
    command.binary = program.string();
    std::ofstream(unit) << *service::unitFileText(command);
    std::string out;
    EXPECT_EQ(service::runProgram({"systemd-analyze", "verify", unit}, &out), 0) << out;
}

TEST_F(ServiceUnitTest, InstallsAndUninstallsEitherWay) {
    service::ServiceCommand command{"/usr/bin/kiraru-alarmd", "/d", "/a", ""};
    EXPECT_FALSE(service::hasSystemdUserSession());
    EXPECT_FALSE(service::installedMethod());
    EXPECT_EQ(service::unitFilePath(), dir / "config/systemd/user/kiraru-alarmd.service");
    EXPECT_EQ(service::autostartFilePath(), dir / "config/autostart/kiraru-alarmd.desktop");

    // Autostart: just the entry.
    service::InstallResult r = service::install(command, service::InstallMethod::Autostart);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.file, service::autostartFilePath());
    EXPECT_EQ(readFile(r.file), *service::autostartFileText(command));
    EXPECT_EQ(service::installedMethod(), service::InstallMethod::Autostart);
    r = service::uninstall();
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(fs::exists(service::autostartFilePath()));
    EXPECT_FALSE(service::installedMethod());
    // Removing what is not there gives a plain message.
    EXPECT_EQ(service::uninstall().message, "not installed");

    // systemd: the unit, then the user manager told to load, enable and start it.
    pretendSystemdUserSession();
    EXPECT_TRUE(service::hasSystemdUserSession());
    const std::string systemctl = fakeSystemctl(0);
    r = service::install(command, service::InstallMethod::Systemd, systemctl);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(readFile(service::unitFilePath()), *service::unitFileText(command));
    EXPECT_EQ(service::installedMethod(), service::InstallMethod::Systemd);
    r = service::uninstall(systemctl);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(fs::exists(service::unitFilePath()));
    // The order matters: the manager reloads before it is asked to enable a new unit, and a unit
    // is disabled before the reload that follows its removal.
    EXPECT_EQ(readFile(dir / "systemctl.log"),
              "--user daemon-reload\n--user enable --now kiraru-alarmd.service\n"
              "--user disable --now kiraru-alarmd.service\n--user daemon-reload\n");

    // A user manager that refuses: reported, not claimed as done.
    r = service::install(command, service::InstallMethod::Systemd, fakeSystemctl(1));
    EXPECT_FALSE(r.ok);
    // The message must name the failed systemctl step, so that the user learns why the
    // installation did not succeed.
    EXPECT_NE(r.message.find("systemctl --user failed"), std::string::npos) << r.message;
}

}  // namespace
