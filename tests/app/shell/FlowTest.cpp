// Scene flow and the window fit through the real app: the splash hands over to the home screen
// with a 0.2 s cross-fade, and at any window size the whole design area shows, letterboxed,
// with taps mapped through the same fit.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "support/AppScenario.h"
#include "support/TempDir.h"

using kiraru::test::runScenario;
using kiraru::test::TempDir;

namespace {

constexpr float kDesignW = 640, kDesignH = 1136;

// Show-all: the design area scaled to fit, centred.
struct Fit {
    float scale, x, y, w, h;
    Fit(int windowW, int windowH) {
        scale = std::min(windowW / kDesignW, windowH / kDesignH);
        w = std::round(kDesignW * scale);
        h = std::round(kDesignH * scale);
        x = std::round((windowW - w) / 2);
        y = std::round((windowH - h) / 2);
    }
    // Window pixel (Y down) of a design point (Y up).
    std::string tapAt(float dx, float dy) const {
        return "tap " + std::to_string(x + dx * scale) + " " +
               std::to_string(y + (kDesignH - dy) * scale);
    }
};

}  // namespace

TEST(Flow, SplashCrossFadesToHomeIn12Frames) {
    TempDir dir;
    auto run = runScenario(dir.path.string(), {"wait 0.3", "tap 320 480", "wait 0.1833", "screen",
                                               "wait 0.0167", "screen"});
    ASSERT_EQ(run.answers.size(), 6u) << run.tool.out << run.tool.err;
    EXPECT_STREQ(run.answers[3]["screen"].GetString(), "Main Scene");
    EXPECT_TRUE(run.answers[3]["in_transition"].GetBool());   // 11 frames: still fading
    EXPECT_FALSE(run.answers[5]["in_transition"].GetBool());  // the 12th ends the 0.2 s
}

struct WindowCase {
    int w, h;
};

class Letterbox : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Letterbox, DesignAreaShowsWholeAndTapsLandWhereDrawn) {
    const WindowCase c = GetParam();
    const Fit fit(c.w, c.h);
    TempDir dir;
    const std::string shot = (dir.path / "home.png").string();
    // The home screen's show/hide button sits at design (14..90, 145..221): its middle is hit
    // through the fit; a tap in the letterbox beside or below the design area hits nothing.
    const std::string outside =
        fit.x >= 2 ? "tap " + std::to_string(fit.x / 2) + " " + std::to_string(c.h / 2)
                   : "tap " + std::to_string(c.w / 2) + " " + std::to_string(c.h - fit.y / 2);
    auto run = runScenario(dir.path.string(),
                           {"size " + std::to_string(c.w) + " " + std::to_string(c.h), "wait 0.3",
                            "tap " + std::to_string(c.w / 2) + " " + std::to_string(c.h / 2),
                            "wait 0.5", "screen", "sounds", outside, "wait 0.1", "sounds",
                            fit.tapAt(52, 183), "wait 0.1", "sounds", "shot " + shot});
    ASSERT_EQ(run.answers.size(), 13u) << run.tool.out << run.tool.err;
    ASSERT_TRUE(run.allOk()) << run.tool.out;
    EXPECT_STREQ(run.answers[4]["screen"].GetString(), "Main Scene");
    EXPECT_EQ(run.answers[8]["sounds"].Size(), 0u) << "a tap in the letterbox hit something";
    bool effect = false;
    for (const auto& s : run.answers[11]["sounds"].GetArray())
        effect |= std::string(s["channel"].GetString()) == "effect";
    EXPECT_TRUE(effect) << "the show/hide button did not hear its tap";

    // The picture: the background fills the design area to its edges, black bars around it.
    const auto image = stage::image::loadImage(shot);
    ASSERT_FALSE(image.empty()) << shot;
    ASSERT_EQ(image.width, c.w);
    ASSERT_EQ(image.height, c.h);
    auto lit = [&](int x, int y) {
        const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
        return p[0] + p[1] + p[2] > 30;
    };
    const int left = int(fit.x), top = int(fit.y), right = int(fit.x + fit.w) - 1,
              bottom = int(fit.y + fit.h) - 1;
    for (int y : {top + 1, (top + bottom) / 2, bottom - 1}) {
        EXPECT_TRUE(lit(left + 1, y)) << "left edge at y " << y;
        EXPECT_TRUE(lit(right - 1, y)) << "right edge at y " << y;
        if (left >= 2) {
            EXPECT_FALSE(lit(left - 2, y)) << "left bar at y " << y;
        }
    }
    for (int x : {left + 2, (left + right) / 2, right - 2}) {
        EXPECT_TRUE(lit(x, top + 1)) << "top edge at x " << x;
        EXPECT_TRUE(lit(x, bottom - 1)) << "bottom edge at x " << x;
        if (top >= 2) {
            EXPECT_FALSE(lit(x, top - 2)) << "top bar at x " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, Letterbox,
                         ::testing::Values(WindowCase{640, 960}, WindowCase{1280, 720},
                                           WindowCase{500, 1200}),
                         [](const ::testing::TestParamInfo<WindowCase>& param) {
                             return std::to_string(param.param.w) + "x" +
                                    std::to_string(param.param.h);
                         });

TEST(Flow, FirstScreenIsBuiltAtThePinnedClock) {
    TempDir dir;
    // 2026-12-25 00:00:00 UTC; the home screen's date label is built with the screen.
    auto run = runScenario(dir.path.string(), {"screen", "dump"},
                           {"--clock", "1798156800", "--first-screen", "home"});
    ASSERT_EQ(run.answers.size(), 2u) << run.tool.err;
    EXPECT_STREQ(run.answers[0]["screen"].GetString(), "Main Scene");
    EXPECT_NE(kiraru::test::findNode(run.answers[1]["scene"], "text", "2026/12/25(FRI)"), nullptr);
    EXPECT_EQ(run.tool.status, 0);
}
