// The scenario driver: every command, its errors, and the kiraru binary
// answering a script end to end.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/driver/DemoScene.h"
#include "engine/driver/ScenarioDriver.h"
#include "engine/image/Image.h"

namespace stage::driver {
namespace {

namespace fs = std::filesystem;

// Sends text commands to the scenario driver and checks both the JSON answer and the effect on the
// director, clock, settings or sound recorder behind it. The fixture wires these to an offscreen
// surface and the demo scene, and its run helper passes one line to the driver; the small text
// target collects what typing commands deliver. The last test instead starts the built executable
// as a child process with a script file and reads its answers through a pipe.
class TypedText : public TextInputTarget {
  public:
    void insertText(const std::string& s) override { text += s; }
    void deleteBackward() override {
        // pop_back on an empty string is undefined, so a backspace in an empty field does nothing.
        // One byte goes per call, which is one character for the ASCII typed here.
        if (!text.empty()) text.pop_back();
    }
    void insertReturn() override { text += "\n"; }
    std::string text;
};

class Driver : public ::testing::Test {
  protected:
    // Built from the bottom up: the director needs the surface, and the driver needs both along
    // with the clock, settings and recorder, which the fixture owns.
    void SetUp() override {
        std::string error;
        surface = gl::HeadlessContext::create(640, 960, &error);
        // A fatal failure here skips the test body, but TearDown still runs; its resets do nothing
        // on empty pointers.
        ASSERT_TRUE(surface) << error;
        director = std::make_unique<Director>(*surface);
        director->setDesignResolutionSize(640, 1136);
        settings = SettingsStore::inMemory();
        driver =
            std::make_unique<ScenarioDriver>(*surface, *director, clock, settings.get(), &audio);
        director->runWithScene(createDemoScene());
        dir = fs::path(KIRARU_BINARY_DIR) / "test-tmp" / "driver";
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Reverse order of construction: the driver goes before the director it was given, and
        // both while the surface still exists.
        driver.reset();
        director.reset();
    }

    std::string run(const std::string& line) { return driver->execute(line); }

    std::unique_ptr<gl::HeadlessContext> surface;
    std::unique_ptr<Director> director;
    Clock clock;
    std::unique_ptr<SettingsStore> settings;
    AudioRecorder audio;
    std::unique_ptr<ScenarioDriver> driver;
    fs::path dir;
};

TEST_F(Driver, ClockAndWaitAdvanceBySixtiethsWithoutDrift) {
    EXPECT_EQ(run("clock 1767571200"), R"({"ok":true,"clock":1767571200})");
    EXPECT_EQ(clock.now(), 1767571200);
    EXPECT_EQ(run("wait 1"), R"({"ok":true,"frames":60,"clock":1767571201})");
    // Answers show whole seconds, but the fraction is carried: the first half second leaves the
    // clock at ...201 and the second brings it to ...202.
    EXPECT_EQ(run("wait 0.5"), R"({"ok":true,"frames":30,"clock":1767571201})");
    EXPECT_EQ(run("wait 0.5"), R"({"ok":true,"frames":30,"clock":1767571202})");
    run("wait 20");
    EXPECT_EQ(clock.now(), 1767571202 + 20);
    // 1320 frames in all, from the waits alone; setting the clock draws none.
    EXPECT_EQ(director->getFrameCount(), 60u + 30 + 30 + 1200);
}

TEST_F(Driver, TouchesLandInDesignPointsAndSizeChangesTheFrame) {
    Node* marker = director->getRunningScene()->getChildByTag(kDemoMarker);
    EXPECT_EQ(run("tap 320 480"), R"({"ok":true})");
    EXPECT_NEAR(marker->getPositionX(), 320, 0.5);
    EXPECT_NEAR(marker->getPositionY(), 568, 0.5);  // 960 px show 1136 points

    EXPECT_EQ(run("size 320 568"), R"({"ok":true,"width":320,"height":568})");
    EXPECT_EQ(director->getFrameSize(), Size(320, 568));
    run("down 4 0 0");
    run("move 4 160 284");
    // The window is now half of 640 x 1136, so pixel (160, 284) doubles to point (320, 568).
    EXPECT_NEAR(marker->getPositionX(), 320, 1);
    EXPECT_NEAR(marker->getPositionY(), 568, 1);
    EXPECT_EQ(director->activeTouchCount(), 1u);
    run("up 4 160 284");
    EXPECT_EQ(director->activeTouchCount(), 0u);
}

TEST_F(Driver, TextAndKeysReachTheFocusedField) {
    EXPECT_EQ(run("text hello"), R"({"ok":false,"error":"no focused edit box"})");
    TypedText field;
    director->setTextInputTarget(&field);
    // The rest of the line is typed as it stands, spaces and colon included. The backspace then
    // takes the final "p".
    run("text 7:30 wake up");
    run("key BACKSPACE");
    run("key RETURN");
    EXPECT_EQ(field.text, "7:30 wake u\n");
    // The field is a local, and the director outlives it.
    director->setTextInputTarget(nullptr);
}

TEST_F(Driver, ShotWritesTheWindowAndDumpShowsTheTree) {
    const std::string path = (dir / "shot.png").string();
    const std::string answer = run("shot " + path);
    EXPECT_EQ(answer, R"({"ok":true,"file":")" + path + R"(","width":640,"height":960})");
    const image::Image img = image::loadPng(path);
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 960);
    EXPECT_NE(run("shot /nonexistent-folder/x.png").find(R"("ok":false)"), std::string::npos);

    // Quotes and a line break in a name must come out escaped in the JSON; the raw string searched
    // for below holds literal backslashes.
    director->getRunningScene()->getChildByTag(kDemoBlinker)->setName("say \"hi\"\n");
    const std::string dump = run("dump");
    EXPECT_EQ(dump.rfind(R"({"ok":true,"scene":{"type":"Scene")", 0), 0u) << dump;
    EXPECT_NE(dump.find(R"("type":"LayerColor","tag":1)"), std::string::npos);
    EXPECT_NE(dump.find(R"("name":"say \"hi\"\n")"), std::string::npos);
    EXPECT_NE(dump.find(R"("image":"img/titleLogo.png")"), std::string::npos);
    EXPECT_NE(dump.find(R"("bbox":[)"), std::string::npos);
}

TEST_F(Driver, SoundsReportEachRequestOnceAndGetReadsSettings) {
    audio.playVoice("characters/kiraru/sounds/titlecall_3.mp3", false);
    audio.playEffect("se/pow.mp3", false, 1, 0, 0.5f);
    audio.stopVoice();
    EXPECT_EQ(
        run("sounds"),
        R"({"ok":true,"sounds":[{"channel":"voice","action":"play","file":"characters/kiraru/sounds/titlecall_3.mp3","volume":1,"loop":false},)"
        R"({"channel":"effect","action":"play","file":"se/pow.mp3","volume":0.5,"loop":false},)"
        R"({"channel":"voice","action":"stop"}]})");
    // Reading the list empties it, so the second answer has no entries.
    EXPECT_EQ(run("sounds"), R"({"ok":true,"sounds":[]})");

    settings->setInt("chara_id", 2);
    settings->setBool("csv_finish", true);
    settings->setString("temp_txt", "起きて");
    EXPECT_EQ(run("get chara_id int"), R"({"ok":true,"key":"chara_id","value":2})");
    EXPECT_EQ(run("get csv_finish bool"), R"({"ok":true,"key":"csv_finish","value":true})");
    EXPECT_EQ(run("get temp_txt string"), R"({"ok":true,"key":"temp_txt","value":"起きて"})");
    EXPECT_EQ(run("get never_set int"), R"({"ok":true,"key":"never_set","value":0})");
}

TEST_F(Driver, BadCommandsAnswerAnErrorAndNothingElse) {
    // Wrong words, missing arguments, values out of range, an unknown type and an unknown command.
    // "nan" is worth its own entry because C's number parsing accepts it.
    const char* bad[] = {"clock soon", "clock -5",    "size 0 10", "size 10",  "wait -1",
                         "wait nan",   "tap 1",       "tap x 2",   "down 1 2", "move -1 2 3",
                         "key ESCAPE", "get k float", "get k",     "shot",     "frobnicate"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line).rfind(R"({"ok":false,"error":")", 0), 0u);
    }
    EXPECT_EQ(run(""), "");
    EXPECT_EQ(run("# a comment"), "");
    // No frame was drawn, so the refused waits did not advance anything either.
    EXPECT_EQ(director->getFrameCount(), 0u);
}

TEST_F(Driver, RunStopsAtQuit) {
    // 0.1 s is 6 frames. The blank line and the note produce no output, quit answers for itself,
    // and the wait after it is not run.
    std::istringstream in("wait 0.1\n\n# note\nquit\nwait 1\n");
    std::ostringstream out;
    EXPECT_EQ(driver->run(in, out), 0);
    EXPECT_EQ(out.str(), "{\"ok\":true,\"frames\":6,\"clock\":" + std::to_string(clock.now()) +
                             "}\n{\"ok\":true}\n");
    EXPECT_TRUE(driver->finished());
}

TEST(KiraruBinary, AnswersAScriptFromAFileWithOneLinePerCommand) {
    const fs::path dir = fs::path(KIRARU_BINARY_DIR) / "test-tmp" / "kiraru-binary";
    // Clears an earlier run's picture and database, which would otherwise satisfy the existence
    // checks at the end.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "script.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the child opens it.
    std::ofstream(script)
        << "clock 1767571200\nsize 640 960\nwait 0.2\ntap 320 700\ndown 0 10 10\nmove 0 20 20\n"
           "up 0 20 20\ntext x\nkey RETURN\nshot "
        << (dir / "s.png").string() << "\ndump\nsounds\nget chara_id int\nquit\n";
    const std::string cmd = std::string(KIRARU_EXE) + " --headless --script " + script.string() +
                            " --data-dir " + (dir / "data").string() + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::vector<std::string> lines;
    // fgets splits a line that does not fit, and the count below relies on one entry per answer;
    // the long one is the dump.
    char buf[65536];
    while (std::fgets(buf, sizeof buf, p)) lines.emplace_back(buf);
    EXPECT_EQ(pclose(p), 0);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[2], "{\"ok\":true,\"frames\":12,\"clock\":1767571200}\n");
    // Entries 7 and 8 are left out: typing has to fail, and the answer to the key press is only
    // counted.
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13}) {
        EXPECT_EQ(lines[i].rfind("{\"ok\":true", 0), 0u) << i << ": " << lines[i];
    }
    // No edit box in the engine scene.
    EXPECT_EQ(lines[7].rfind("{\"ok\":false", 0), 0u);
    EXPECT_TRUE(fs::exists(dir / "s.png"));
    EXPECT_TRUE(fs::exists(dir / "data" / "settings.db"));
}

}  // namespace
}  // namespace stage::driver
