// The demo program end to end: its headless screenshot checked by pixels at chosen places,
// and a scripted run whose taps play sounds through the real mixer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoLayout.h"
#include "engine/image/Image.h"

namespace {

namespace fs = std::filesystem;
using namespace stage_demo;

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(KIRARU_BINARY_DIR) / "test-tmp" / "stage-demo" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<std::string> run(const std::string& args) {
    const std::string cmd = std::string(STAGE_DEMO_EXE) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    EXPECT_TRUE(p);
    std::vector<std::string> lines;
    if (!p) return lines;
    char buf[1 << 16];
    while (std::fgets(buf, sizeof buf, p)) lines.emplace_back(buf);
    EXPECT_EQ(pclose(p), 0) << cmd;
    return lines;
}

class DemoShot : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // CTest runs each check as a process of its own, in parallel: one folder each.
        const fs::path file = scratch("shot-" + std::to_string(getpid())) / "demo.png";
        run("--headless --frames 60 --shot " + file.string());
        shot = stage::image::loadPng(file.string(), &error);
    }
    // Every check fails (a failure in the suite's set-up would only skip them) when the demo
    // drew nothing.
    void SetUp() override { ASSERT_FALSE(shot.empty()) << "no screenshot: " << error; }

    // How many pixels of the design box [x0, x1) x [y0, y1) (y up) are near colour c.
    static int count(float x0, float y0, float x1, float y1, const unsigned char* c, int tol = 30) {
        int n = 0;
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y) {
            for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
                const size_t i = (static_cast<size_t>(shot.height - 1 - y) * shot.width + x) * 4;
                if (std::abs(shot.pixels[i] - c[0]) <= tol &&
                    std::abs(shot.pixels[i + 1] - c[1]) <= tol &&
                    std::abs(shot.pixels[i + 2] - c[2]) <= tol)
                    ++n;
            }
        }
        return n;
    }

    static stage::image::Image shot;
    static std::string error;
};

stage::image::Image DemoShot::shot;
std::string DemoShot::error;

constexpr unsigned char kWhite[3] = {255, 255, 255};
constexpr unsigned char kRowA[3] = {207, 255, 60}, kRowB[3] = {255, 60, 169};
constexpr unsigned char kGreen[3] = {90, 200, 120}, kGrey[3] = {120, 120, 120};

TEST_F(DemoShot, HasTheWindowSizeAndBackground) {
    EXPECT_EQ(shot.width, static_cast<int>(kWidth));
    EXPECT_EQ(shot.height, static_cast<int>(kHeight));
    EXPECT_GT(count(0, 20, 640, 120, kBackground, 2), 60000);
}

TEST_F(DemoShot, TextIsDrawnWithItsOutlineAndShadow) {
    EXPECT_GT(count(40, kTitleY - 30, 600, kTitleY + 30, kWhite), 1500);
    EXPECT_GT(count(40, kTitleY - 30, 600, kTitleY + 30, kTitleOutline), 1500);
    EXPECT_GT(count(60, kShadowLabelY - 30, 600, kShadowLabelY + 25, kShadowColor), 800);
    // Wrapped text spans two lines.
    EXPECT_GT(count(40, kWrappedY, 600, kWrappedY + 30, kWhite, 10), 300);
    EXPECT_GT(count(40, kWrappedY - 30, 600, kWrappedY, kWhite, 10), 300);
}

TEST_F(DemoShot, ButtonsShowEnabledAndDisabledImages) {
    for (float x : {kEffectButtonX, kVoiceButtonX, kStopButtonX}) {
        EXPECT_GT(count(x - 60, kButtonRowY - 25, x + 60, kButtonRowY + 25, kGreen, 6), 2000) << x;
    }
    EXPECT_GT(count(kDisabledButtonX - 60, kButtonRowY - 25, kDisabledButtonX + 60,
                    kButtonRowY + 25, kGrey, 6),
              2000);
}

TEST_F(DemoShot, TheScrollViewIsClippedToItsView) {
    const float x0 = kScrollX, x1 = kScrollX + kScrollW;
    EXPECT_GT(count(x0, kScrollY, x1, kScrollY + kScrollH, kRowA, 4), 30000);
    EXPECT_GT(count(x0, kScrollY, x1, kScrollY + kScrollH, kRowB, 4), 30000);
    // Ten more rows lie below the view: none of them shows outside it.
    for (const unsigned char* row : {kRowA, kRowB}) {
        EXPECT_EQ(count(x0, kEditY + kEditH, x1, kScrollY, row, 20), 0);
        EXPECT_EQ(count(0, 0, kScrollX, kHeight, row, 20), 0);
    }
}

TEST_F(DemoShot, EditBoxShowsItsPlaceholder) {
    const unsigned char placeholder[3] = {166, 166, 166};
    EXPECT_GT(
        count(kEditX - kEditW / 2, kEditY - 20, kEditX + kEditW / 2, kEditY + 20, placeholder, 20),
        300);
}

TEST(DemoScript, TapsPlaySoundsThroughTheMixer) {
    const fs::path dir = scratch("script-" + std::to_string(getpid()));
    const fs::path script = dir / "script.txt";
    auto windowY = [](float y) { return std::to_string(static_cast<int>(kHeight - y)); };
    auto tapAt = [&](float x) {
        return "tap " + std::to_string(static_cast<int>(x)) + " " + windowY(kButtonRowY) + "\n";
    };
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_TRUE(f);
    const std::string text = "wait 0.1\n" + tapAt(kVoiceButtonX) + "wait 0.1\n" +
                             tapAt(kVoiceButtonX) + tapAt(kEffectButtonX) + tapAt(kEffectButtonX) +
                             tapAt(kDisabledButtonX) + "wait 0.05\ndump\nsounds\n" +
                             tapAt(kStopButtonX) + "wait 0.05\ndump\nsounds\nquit\n";
    std::fputs(text.c_str(), f);
    std::fclose(f);
    const auto lines = run("--headless --script " + script.string());
    ASSERT_EQ(lines.size(), 15u);
    // The status label reads the voice channel every frame.
    EXPECT_NE(lines[8].find("\"text\":\"voice: playing\""), std::string::npos) << lines[8];
    // A second voice replaces the first; both effects sound; the disabled button is silent.
    EXPECT_EQ(
        lines[9],
        R"({"ok":true,"sounds":[)"
        R"({"channel":"voice","action":"play","file":"voice/demo-voice.wav","volume":1,"loop":false},)"
        R"({"channel":"voice","action":"play","file":"voice/demo-voice.wav","volume":1,"loop":false},)"
        R"({"channel":"effect","action":"play","file":"se/demo-pop.wav","volume":0.5,"loop":false},)"
        R"({"channel":"effect","action":"play","file":"se/demo-pop.wav","volume":0.5,"loop":false}]})"
        "\n");
    EXPECT_NE(lines[12].find("\"text\":\"voice: idle\""), std::string::npos) << lines[12];
    EXPECT_EQ(
        lines[13],
        R"({"ok":true,"sounds":[)"
        R"({"channel":"voice","action":"stop","file":"voice/demo-voice.wav","volume":1,"loop":false},)"
        R"({"channel":"effect","action":"stop","file":"","volume":0.5,"loop":false}]})"
        "\n");
}

}  // namespace
