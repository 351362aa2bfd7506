// Picking a background end to end: the gallery button, the desktop host's file chooser on a
// private session bus (a stand-in portal answering OpenFile, or none and a stand-in zenity),
// the path coming back on the host's own thread, and the picture on screen.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <sstream>

#include "engine/image/Image.h"
#include "image/JpegFixtures.h"
#include "photo/LiveApp.h"
#include "support/TempDir.h"

namespace {

using namespace phototest;
using kiraru::test::TempDir;

// A single flat colour, so JPEG loss barely shifts it and any sampled pixel can be compared with a
// small tolerance.
constexpr jpegtest::Rgb kSky{30, 144, 255};

enum class Portal { Picks, Cancels, Absent };
// Missing writes no script at all. The app's PATH is only the test's bin folder, so a zenity
// installed on the machine is not found there.
enum class Zenity { Picks, PicksBroken, Cancels, Missing };

// One row of the table. `name` goes into both the temp folder's name and the test's name;
// `changes` says whether the background must end up as the picked picture.
struct Case {
    const char* name;
    Portal portal;
    Zenity zenity;
    bool changes;
};

class PickerTest : public ::testing::TestWithParam<Case> {
  protected:
    // Declared first because the paths below are initialised from it, and members are initialised
    // in declaration order.
    TempDir dir{std::string("picker-") + GetParam().name};
    fs::path home = dir.path / "home";
    fs::path data = dir.path / "data";
    fs::path bin = dir.path / "bin";
    fs::path log = dir.path / "app.log";
    fs::path record = dir.path / "portal.txt";
    // Written only when the zenity script runs, so its mere existence shows that zenity was
    // started.
    fs::path zenityRecord = dir.path / "zenity.txt";
    // 640 x 2272, higher than the screen: fitted to it at scale 0.5.
    fs::path picture = dir.path / "my photos/sky.jpg";
    fs::path broken = dir.path / "my photos/cut.jpg";  // the first third of the same
    // -1 means not started. TearDown signals only positive ids, since kill(-1) would reach every
    // process the user may signal.
    pid_t busPid = -1, portalPid = -1;
    std::string busAddress;

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(bin);
        fs::create_directories(picture.parent_path());
        importVoices(data.string());
        const auto jpeg = jpegtest::encodeJpeg(640, 2272, [](int, int) { return kSky; });
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<long>(jpeg.size()));
        std::ofstream(broken, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<long>(jpeg.size() / 3));
        startBus();
        switch (GetParam().zenity) {
            case Zenity::Picks:
                // The script records its arguments one per line, then prints the chosen path on
                // stdout as zenity does. The single quotes keep the space in "my photos" intact,
                // and printf is a shell builtin, so the narrow PATH does not matter.
                writeScript(bin / "zenity", "printf '%s\\n' \"$@\" > '" + zenityRecord.string() +
                                                "'\nprintf '%s\\n' '" + picture.string() + "'\n");
                break;
            case Zenity::PicksBroken:
                writeScript(bin / "zenity", "printf '%s\\n' \"$@\" > '" + zenityRecord.string() +
                                                "'\nprintf '%s\\n' '" + broken.string() + "'\n");
                break;
            case Zenity::Cancels:
                // Exit status 1 with nothing on stdout is how zenity reports a cancel.
                writeScript(bin / "zenity",
                            "printf '%s\\n' \"$@\" > '" + zenityRecord.string() + "'\nexit 1\n");
                break;
            case Zenity::Missing:
                break;
        }
    }

    void TearDown() override {
        // The portal is a child of dbus-run-session, not of the test, so it cannot be waited for
        // here. Ending it makes dbus-run-session stop its bus and exit, which the loop below gives
        // up to 5 seconds (100 x 50 ms).
        if (portalPid > 0) ::kill(portalPid, SIGTERM);
        if (busPid > 0) {
            for (int i = 0; i < 100 && ::waitpid(busPid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::kill(busPid, SIGKILL);
            ::waitpid(busPid, nullptr, 0);
        }
        if (HasFailure()) std::cerr << "--- app log:\n" << readFile(log) << "---\n";
    }

    // dbus-run-session with the stand-in portal (or a bus without one).
    void startBus() {
        const fs::path ready = dir.path / "ready";
        std::vector<std::string> argv = {"/usr/bin/dbus-run-session",
                                         "--",
                                         "/usr/bin/python3",
                                         PORTAL_STANDIN,
                                         record.string(),
                                         ready.string()};
        switch (GetParam().portal) {
            case Portal::Picks:
                // Passed straight to the process without a shell, so the space in the path needs
                // no quoting.
                argv.insert(argv.end(), {"--pick", picture.string()});
                break;
            case Portal::Cancels:
                argv.push_back("--cancel");
                break;
            case Portal::Absent:
                argv.push_back("--absent");
                break;
        }
        // These pointers refer into argv's strings, so argv must not change between here and the
        // spawn.
        std::vector<char*> a;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string busLog = (dir.path / "bus.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, busLog.c_str(), O_WRONLY | O_CREAT, 0644);
        // Must follow the open above: stderr is made a copy of the stdout that already points at
        // the log.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        ASSERT_EQ(posix_spawn(&busPid, a[0], &actions, nullptr, a.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 300 && !fs::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(fs::exists(ready)) << readFile(dir.path / "bus.log");
        std::istringstream lines(readFile(ready));
        // The ready file holds the bus address, then the portal's process id, separated by
        // whitespace. Both are needed: the address for the app's environment, the id for TearDown.
        lines >> busAddress >> portalPid;
    }

    // Something that says the chooser has answered, for the cases where nothing changes.
    bool chooserDone() {
        const Case& c = GetParam();
        // The portal is checked first because the portal-cancelled case also has a zenity that
        // would pick; waiting for zenity's traces there would never end.
        if (c.portal == Portal::Cancels) return fs::exists(record);
        if (c.zenity == Zenity::Cancels) return fs::exists(zenityRecord);
        // The zenity record would appear too early here, before loading is tried, so the failed
        // load's log line is awaited instead.
        if (c.zenity == Zenity::PicksBroken)
            return readFile(log).find("texture: cannot load") != std::string::npos;
        return readFile(log).find("no file chooser") != std::string::npos;
    }
};

TEST_P(PickerTest, GalleryButtonPutsThePickedPictureInOrLeavesTheBoard) {
    const Case& c = GetParam();
    LiveApp app(data.string(), photoEnv(home, bin.string(), busAddress), log.string());
    app.send("size 640 1136");
    app.send("wait 0.1");
    // kU is 120 x 640 / 1242, about 61.8, so the tap lands near x 578.2 and, with y flipped,
    // window y 1074.2.
    app.tapDesign(kW - kU, kU);  // gallery

    auto isPicked = [&](const rapidjson::Document& s) {
        return std::string(s["background"]["image"].GetString()) == picture.string();
    };
    if (c.changes) {
        ASSERT_TRUE(app.waitForPhoto(isPicked, 20));
        const auto state = app.send("photo");
        EXPECT_FLOAT_EQ(state["background"]["width"].GetFloat(), 640);
        EXPECT_FLOAT_EQ(state["background"]["height"].GetFloat(), 2272);
        EXPECT_FLOAT_EQ(state["background"]["scale"].GetFloat(), 0.5f);  // fitted to 1136
        // On screen: the sky where the board was, beside the character's head.
        const std::string shot = (dir.path / "shot.png").string();
        app.send("shot " + shot);
        const auto img = stage::image::loadPng(shot);
        ASSERT_FALSE(img.empty());
        // Four bytes a pixel, rows from the top: design y 1000 is row 136, so the index is (136 x
        // 640 + 200) x 4 = 348960. At scale 0.5 the centred picture is 320 wide and covers columns
        // 160 to 480, which include 200.
        const size_t i = (static_cast<size_t>(kH - 1000) * img.width + 200) * 4;
        EXPECT_NEAR(img.pixels[i], kSky.r, 8);
        EXPECT_NEAR(img.pixels[i + 1], kSky.g, 8);
        EXPECT_NEAR(img.pixels[i + 2], kSky.b, 8);
    } else {
        // Frames run meanwhile: a picked file is loaded on the main thread.
        ASSERT_TRUE(
            app.waitForPhoto([&](const rapidjson::Document&) { return chooserDone(); }, 10));
        // Half a second more of frames after the chooser's answer, so a picture arriving late
        // would still be caught.
        EXPECT_FALSE(app.waitForPhoto(isPicked, 0.5));
        EXPECT_STREQ(app.send("photo")["background"]["image"].GetString(), "img/1001_bg_board.png");
    }
    // The chooser was asked for pictures only.
    if (c.portal != Portal::Absent) {
        // In the portal's filter format 0 marks a glob and 1 a MIME type.
        EXPECT_EQ(readFile(record),
                  "Choose a picture|Pictures:0=*.png,0=*.PNG,0=*.jpg,0=*.JPG,0=*.jpeg,0=*.JPEG,"
                  "1=image/png,1=image/jpeg\n");
    }
    // zenity only where no portal answered; a cancelled portal is not asked again.
    if (c.portal != Portal::Absent) {
        // This matters most for portal-cancelled, where a working zenity script is present and
        // would have left its record.
        EXPECT_FALSE(fs::exists(zenityRecord));
    } else if (c.zenity != Zenity::Missing) {
        // An exact match also shows that the filter, spaces included, arrived as one argument.
        EXPECT_EQ(readFile(zenityRecord),
                  "--file-selection\n--title=Choose a picture\n"
                  "--file-filter=Pictures | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG\n");
    }
    if (c.portal == Portal::Absent && c.zenity == Zenity::Missing) {
        // One line says so, and only one.
        const std::string text = readFile(log);
        // The first and last occurrence coincide unless the text appears twice.
        EXPECT_EQ(text.find("picture picker"), text.rfind("picture picker")) << text;
    }
    // Called while the bus still runs, and last, because it closes the command pipe.
    EXPECT_EQ(app.finish(), 0) << "a clean end, no error and no sanitizer report";
}

INSTANTIATE_TEST_SUITE_P(
    Chooser, PickerTest,
    ::testing::Values(Case{"portal", Portal::Picks, Zenity::Missing, true},
                      Case{"portal-cancelled", Portal::Cancels, Zenity::Picks, false},
                      Case{"zenity", Portal::Absent, Zenity::Picks, true},
                      Case{"zenity-cancelled", Portal::Absent, Zenity::Cancels, false},
                      Case{"truncated-picture", Portal::Absent, Zenity::PicksBroken, false},
                      Case{"no-chooser", Portal::Absent, Zenity::Missing, false}),
    [](const ::testing::TestParamInfo<Case>& param) {
        // GoogleTest accepts only letters, digits and underscores here, so "portal-cancelled"
        // becomes "portal_cancelled". The results must stay unique.
        std::string n = param.param.name;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

}  // namespace
