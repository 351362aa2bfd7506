// The home screen through the real app, headless, entered from the splash with the clock
// pinned: its nodes where the layout puts them, the background by time and clothes, feeding
// compared with kiraru-ctl on a copy of the same data, the banners, the countdowns, the
// show/hide toggle and the way out through the bottom buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../HomeScenario.h"
#include "support/TempDir.h"

using namespace home_test;
using kiraru::test::TempDir;

namespace {

constexpr int64_t kFri0800 = 1798185600;  // 2026-12-25 08:00:00 UTC, a Friday

struct Expect {
    std::string type, image;
    std::optional<std::string> text;
    double x, y;
    int z;
    bool visible = true;
    double scale = 0;    // checked through the world box when > 0 (pictures)
    double anchorX = 0.5;
    int opacity = 255;
};

void check(const Seen& got, const Expect& e, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.type, e.type);
    if (!e.image.empty()) { EXPECT_EQ(got.image, e.image); }
    if (e.text) { EXPECT_EQ(got.text, *e.text); }
    EXPECT_EQ(got.z, e.z);
    EXPECT_EQ(got.visible, e.visible);
    EXPECT_EQ(got.opacity, e.opacity);
    if (e.type == "CharaView") return;
    EXPECT_NEAR(got.x, e.x, 0.01);
    EXPECT_NEAR(got.y, e.y, 0.01);
    if (got.bw > 0) { EXPECT_NEAR(got.bx + e.anchorX * got.bw, e.x, 0.05); }
    if (e.scale > 0) { EXPECT_NEAR(got.bw, pngWidth(e.image) * e.scale, 0.05); }
}

}  // namespace

TEST(HomeScreen, FirstBootLayoutFromTheSplash) {
    TempDir dir;
    Script s;
    s.startHome(kFri0800, {"set android_noti_flg int 3"});
    const size_t dump = s.add("dump");
    const size_t screen = s.add("screen");
    const size_t keys = s.lines.size();
    for (const char* k : {"get is_first_boot bool", "get android_noti_flg int",
                          "get debug_mood bool", "get csv_mood bool", "get hp_update_time int"})
        s.add(k);
    const size_t colors = s.lines.size();
    for (int k = 1; k <= 5; ++k) s.add("get food_color_" + std::to_string(k) + " int");
    const auto res = run(dir.path.string(), s);
    ASSERT_EQ(res.answers.size(), s.lines.size()) << res.tool.out << res.tool.err;
    ASSERT_TRUE(res.allOk()) << res.tool.out;

    EXPECT_STREQ(res.answers[screen]["screen"].GetString(), "Main Scene");
    EXPECT_TRUE(res.answers[keys]["value"].GetBool());
    EXPECT_EQ(res.answers[keys + 1]["value"].GetInt(), 0);  // reset when the screen is built
    EXPECT_FALSE(res.answers[keys + 2]["value"].GetBool());
    EXPECT_TRUE(res.answers[keys + 3]["value"].GetBool());
    EXPECT_EQ(res.answers[keys + 4]["value"].GetInt64(), kFri0800);

    // Every node in building order; drawn by z, equal z in building order.
    const double C = 0.72 * kW;
    const double plateX = 120 * r * r, plateY = top - 350 * r;
    std::vector<Expect> want = {
        {"Sprite", "img/1000_bg_savanna_m.png", {}, kW / 2, kH / 2, 0, true, 1.34 * r},
        {"Sprite", "img/sample_scene_hunger.png", {}, 150 * r, top - 50 * r, 100, true, 1.25 * r},
        {"Label", "", " 0/30", 150 * r + 7 * r, top - 50 * r - 30 * r, 200},
        {"Sprite", "img/sample_scene_level.png", {}, plateX, plateY, 100, true, 1.25 * r, 0},
        // EXP 0 of 1: the meter has no width yet.
        {"Sprite", "img/sample_scene_exp.png", {}, (120 * r + 36) * r, top - 398 * r, 101, true,
         0, 0},
        {"Label", "", "1", plateX + 320 * r, plateY + 35 * r, 200, true, 0, 1},
        {"Label", "", "0/1", plateX + 315 * r, plateY - 25 * r, 200, true, 0, 1},
    };
    for (int k = 1; k <= 10; ++k) {
        const bool full = k <= 5;
        const int color = full ? res.answers[colors + size_t(k - 1)]["value"].GetInt() : 0;
        want.push_back({"MenuItemImage", "img/04_mokotiman_" + std::to_string(color) + ".png",
                        {}, mkX(k), mkY(k), 1, full, 0.9 * r});
        // A bun placed this second spoils in exactly a day.
        want.push_back({"Label", "", full ? "24:00" : "11:11", mkX(k) + 4, mkY(k) - 50 * r, 200,
                        full});
    }
    want.push_back({"Label", "", "2026/12/25(FRI)", 430 * r, 350 * r, 200});
    const struct {
        double dx, y;
        const char* text;
    } digits[] = {{-144, 350, "0"}, {-72, 350, "8"}, {0, 350, ":"},  {72, 350, "0"},
                  {144, 350, "0"},  {202, 327, ":"}, {237, 327, "0"}, {272, 327, "0"}};
    for (const auto& d : digits) want.push_back({"Label", "", d.text, C + d.dx * r, d.y * r, 200});
    want.push_back({"Sprite", "img/1004_lv_up.png", {}, 220 * r, 145 * r + 500 * rh, 900, true,
                    1.15 * r, 0.5, 0});
    want.push_back({"Sprite", "img/bonus.png", {}, kW / 2 + 150 * r, kH / 2 + 450 * rh, 900, true,
                    1.15 * r, 0.5, 0});
    want.push_back(
        {"MenuItemImage", "img/sample_scene_eye.png", {}, 100 * r, 355 * r, 1, true, 1.15 * r});
    const char* buttons[] = {"uranai", "voice", "camera", "shop", "setting"};
    for (int i = 0; i < 5; ++i) {
        want.push_back({"MenuItemImage",
                        std::string("img/sample_scene_btn_") + buttons[i] + ".png",
                        {},
                        bottomX(i),
                        bottomY,
                        i == 0 ? 100 : 1,
                        true,
                        1.15 * r});
    }
    want.push_back({"CharaView", "", {}, 0, 0, 0});
    std::stable_sort(want.begin(), want.end(),
                     [](const Expect& a, const Expect& b) { return a.z < b.z; });

    const auto nodes = homeNodes(res.answers[dump]);
    ASSERT_EQ(nodes.size(), want.size()) << res.tool.out;
    for (size_t i = 0; i < want.size(); ++i) {
        check(nodes[i], want[i],
              "node " + std::to_string(i) + " " + want[i].image + want[i].text.value_or(""));
    }
    // The buns answer taps by their slot number.
    for (const auto& n : nodes) {
        if (n.image.find("mokotiman") != std::string::npos) {
            EXPECT_GE(n.tag, 1);
            EXPECT_LE(n.tag, 10);
        }
    }
}

TEST(HomeScreen, BackgroundFollowsLocalHourAndClothes) {
    struct Case {
        int64_t t;
        const char* tz;
        int clothes;
        const char* image;
        const char* date;
    };
    const Case cases[] = {
        {kFri0800, "UTC", 1, "img/1000_bg_savanna_m.png", "2026/12/25(FRI)"},
        // 12:00 in Tokyo is 03:00 UTC.
        {kFri0800 - 5 * 3600, "Asia/Tokyo", 2, "img/2000_bg_savanna.png", "2026/12/25(FRI)"},
        {kFri0800 + 9 * 3600 + 1800, "UTC", 1, "img/1000_bg_savanna_e.png", "2026/12/25(FRI)"},
        {kFri0800 + 10 * 3600, "UTC", 2, "img/2000_bg_savanna_n.png", "2026/12/25(FRI)"},
        // 05:59 on Saturday in New York.
        {kFri0800 + 26 * 3600 + 59 * 60, "America/New_York", 1, "img/1000_bg_savanna_n.png",
         "2026/12/26(SAT)"},
        // Another id has no picture set: an empty picture, the screen still built.
        {kFri0800, "UTC", 3, "img/_bg_savanna_m.png", "2026/12/25(FRI)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        TempDir dir;
        Script s;
        s.startHome(c.t, {"set chara1_clothes_id int " + std::to_string(c.clothes)});
        const size_t dump = s.add("dump");
        const auto res = run(dir.path.string(), s, 7, c.tz);
        ASSERT_EQ(res.answers.size(), s.lines.size()) << res.tool.err;
        const auto nodes = homeNodes(res.answers[dump]);
        ASSERT_FALSE(nodes.empty());
        EXPECT_EQ(nodes[0].image, c.image);
        const Seen* date = findAt(nodes, "Label", 430 * r, 350 * r);
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->text, c.date);
    }
}
