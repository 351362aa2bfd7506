// The local screen log: where it lives, what a line holds, and its cap.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/ScreenLog.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(ScreenLog, PathFollowsTheDataFolderOrXdgState) {
    // With the flag true the log sits directly in the data folder; with false that folder plays no
    // part in the path.
    EXPECT_EQ(host::ScreenLog::defaultPath("/d", true), "/d/screens.log");
    ::setenv("XDG_STATE_HOME", "/state", 1);
    EXPECT_EQ(host::ScreenLog::defaultPath("/d", false), "/state/kiraru/screens.log");
    ::setenv("XDG_STATE_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/u", 1);
    // A relative XDG_STATE_HOME is ignored, so the path falls back to .local/state under HOME.
    EXPECT_EQ(host::ScreenLog::defaultPath("/d", false), "/home/u/.local/state/kiraru/screens.log");
    ::unsetenv("XDG_STATE_HOME");
}

TEST(ScreenLog, WritesOneJsonLinePerEventAndKeepsOneOlderFile) {
    kiraru::test::TempDir dir;
    // The "sub" folder does not exist yet; the log has to create it.
    const fs::path log = dir.path / "sub" / "screens.log";
    stage::Clock clock;
    clock.fix(1798185600);
    host::ScreenLog screens(log.string(), clock);
    screens.startSession();
    screens.sendScreenView("Splash Scene");
    EXPECT_EQ(readAll(log),
              "{\"time\":1798185600,\"event\":\"session_start\"}\n"
              "{\"time\":1798185600,\"event\":\"screen_view\",\"screen\":\"Splash Scene\"}\n");

    // Past the cap the file moves to screens.log.1 and a new one starts; never more than two.
    const std::string name(200, 'x');
    // A line here takes 254 bytes, 200 of them the name, so the loop writes about 3 MB.
    for (int i = 0; i < 12000; ++i) screens.sendScreenView(name);
    EXPECT_LE(fs::file_size(log), host::ScreenLog::kMaxBytes);
    EXPECT_LE(fs::file_size(log.string() + ".1"), host::ScreenLog::kMaxBytes);
    // The older file ends within 300 bytes of the cap, little more than one line, so the move
    // happens only once the file is nearly full.
    EXPECT_GT(fs::file_size(log.string() + ".1"), host::ScreenLog::kMaxBytes - 300);
    EXPECT_FALSE(fs::exists(log.string() + ".2"));
}
