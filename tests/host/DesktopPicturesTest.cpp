// Sharing on the desktop end to end, without the app: on a private session bus with a
// recording notification server, a share saves the copy, opens the share page through a
// stand-in opener, and shows a notification with the saved path whose "Show in folder"
// action opens the folder (no file manager on this bus: through the opener). And the ways a
// share fails.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/system/Clock.h"
#include "host/pictures/DesktopPictures.h"
#include "support/TempDir.h"
#include "tools/kiraru-alarmd/E2eSupport.h"

namespace {

namespace fs = std::filesystem;
using kiraru::test::TempDir;

void writeScript(const fs::path& p, const std::string& body) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
}

class SharingTest : public ::testing::Test {
  protected:
    TempDir dir{"sharing"};
    fs::path home = dir.path / "home";
    fs::path opened = dir.path / "opened.txt";
    fs::path opener = dir.path / "bin/opener";
    fs::path shot = dir.path / "ScreenShot2026122580.png";
    e2e::Process bus;
    pid_t recorderPid = 0;
    stage::Clock clock;

    void SetUp() override {
        fs::create_directories(home);
        std::ofstream(shot, std::ios::binary) << "\x89PNG picture bytes";
        writeScript(opener, "printf '%s\\n' \"$*\" >> '" + opened.string() + "'\n");
        clock.fix(1798185600);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (recorderPid > 0) ::kill(recorderPid, SIGTERM);
        if (!bus.wait(5)) bus.kill(SIGKILL);
    }

    // The recording notification server, answering each notification with `action`.
    std::string startBus(const std::string& action) {
        const std::string ready = dir / "ready";
        EXPECT_TRUE(bus.start({"dbus-run-session", "--", "/usr/bin/python3", RECORDER_SCRIPT,
                               dir / "shown.txt", ready, "--invoke", action},
                              {}, dir / "bus.out", dir / "bus.err"));
        EXPECT_TRUE(e2e::waitUntil([&] { return fs::exists(ready); }, 15));
        std::istringstream lines(e2e::readFile(ready));
        std::string address;
        lines >> address >> recorderPid;
        return address;
    }
};

TEST_F(SharingTest, ShareSavesOpensThePageAndTellsWhereThePictureIs) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", startBus("show-folder").c_str(), 1);
    std::string saved;
    {
        host::DesktopPictures pictures(clock, {.browser = opener.string(), .zenity = "zenity"});
        ASSERT_TRUE(pictures.sharePicture(host::ShareService::Line, "キラル", shot.string()));
        saved = pictures.lastSaved();
        EXPECT_EQ(saved, (home / "Pictures/Kiraru/Kiraru 2026-12-25 08.00.00.png").string());
        EXPECT_EQ(e2e::readFile(saved), e2e::readFile(shot.string()));
        // The page, then (after the server invoked the action) the folder.
        EXPECT_TRUE(e2e::waitUntil(
            [&] { return e2e::countOf(e2e::readFile(opened.string()), "\n") >= 2; }, 10))
            << e2e::readFile(opened.string());
    }
    EXPECT_EQ(e2e::readFile(opened.string()),
              "https://line.me/R/share?text=%E3%82%AD%E3%83%A9%E3%83%AB\n" +
                  (home / "Pictures/Kiraru").string() + "\n");
    const auto shown = e2e::readShown(dir / "shown.txt");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "Picture saved");
    EXPECT_EQ(shown[0].app, "Kiraru Alarm");
    EXPECT_NE(shown[0].body.find(saved), std::string::npos) << shown[0].body;
    EXPECT_NE(shown[0].body.find("LINE"), std::string::npos) << shown[0].body;
    EXPECT_NE(shown[0].actions.find("show-folder"), std::string::npos);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(SharingTest, FailuresReturnFalse) {
    // No notification server at all: the share still works, only without telling.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus")).c_str(), 1);
    host::DesktopPictures missingOpener(clock, {.browser = dir / "bin/absent"});
    EXPECT_FALSE(missingOpener.sharePicture(host::ShareService::Twitter, "t", shot.string()));

    host::DesktopPictures pictures(clock, {.browser = opener.string()});
    EXPECT_TRUE(pictures.sharePicture(host::ShareService::Facebook, "t", shot.string()));
    EXPECT_FALSE(pictures.savePicture(dir / "absent.png"));
    // A Pictures folder that cannot be made.
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"" << shot.string() << "/sub\"\n";
    EXPECT_FALSE(pictures.savePicture(shot.string()));
    EXPECT_FALSE(pictures.sharePicture(host::ShareService::Line, "t", shot.string()));
    ::unsetenv("HOME");
    EXPECT_FALSE(pictures.savePicture(shot.string()));
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
