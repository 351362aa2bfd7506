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

// One expected node, written as a positional row, so the field order matters and omitted trailing
// fields keep their defaults. An empty image, an unset text or a scale of 0 switches that
// comparison off in check(). Coordinates are those of the anchor point, and anchorX says where it
// lies across the width: 0 is the left edge, 1 the right.
struct Expect {
    std::string type, image;
    std::optional<std::string> text;
    double x, y;
    int z;
    bool visible = true;
    double scale = 0;  // checked through the world box when > 0 (pictures)
    double anchorX = 0.5;
    int opacity = 255;
};

// Every comparison is an EXPECT, so one wrong property does not hide the others of the same node,
// and the trace names the node in each failure.
void check(const Seen& got, const Expect& e, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.type, e.type);
    if (!e.image.empty()) {
        EXPECT_EQ(got.image, e.image);
    }
    if (e.text) {
        EXPECT_EQ(got.text, *e.text);
    }
    EXPECT_EQ(got.z, e.z);
    EXPECT_EQ(got.visible, e.visible);
    EXPECT_EQ(got.opacity, e.opacity);
    // The character's row carries 0, 0 as a filler position. Type, z, visibility and opacity have
    // been compared by now, and leaving here keeps the filler from being taken for a real place.
    if (e.type == "CharaView") return;
    EXPECT_NEAR(got.x, e.x, 0.01);
    EXPECT_NEAR(got.y, e.y, 0.01);
    // Cross-checks the node's own position against its world box: the anchor point must fall at
    // anchorX of the width. With anchorX 1 and a box from 100 to 140 that is 140. A node without
    // width, such as the empty EXP meter, has no box to measure.
    if (got.bw > 0) {
        EXPECT_NEAR(got.bx + e.anchorX * got.bw, e.x, 0.05);
    }
    if (e.scale > 0) {
        // The width on screen is the picture file's width times the expected scale, so a wrong
        // scale shows even if the position is right: 100 pixels at 0.5 must measure 50.
        EXPECT_NEAR(got.bw, pngWidth(e.image) * e.scale, 0.05);
    }
}

}  // namespace

// The whole script is written first and run once, then the answers are read by index. The wanted
// list is built in the order in which the screen adds its nodes and sorted by z just before the
// comparison.
TEST(HomeScreen, FirstBootLayoutFromTheSplash) {
    TempDir dir;
    Script s;
    // A value other than 0 is stored beforehand, so that the 0 read back below proves a reset and
    // not a key that was simply absent.
    s.startHome(kFri0800, {"set android_noti_flg int 3"});
    // add returns the line's index, which is also the index of its answer. The same goes for
    // lines.size() taken just before a group of lines is added.
    const size_t dump = s.add("dump");
    const size_t screen = s.add("screen");
    const size_t keys = s.lines.size();
    for (const char* k : {"get is_first_boot bool", "get android_noti_flg int",
                          "get debug_mood bool", "get csv_mood bool", "get hp_update_time int"})
        s.add(k);
    // The colours of the first five buns are read back from the data, so the expected picture
    // names follow whatever the first boot stored.
    const size_t colors = s.lines.size();
    for (int k = 1; k <= 5; ++k) s.add("get food_color_" + std::to_string(k) + " int");
    const auto res = run(dir.path.string(), s);
    // Must come before any indexing: with fewer answers than lines the saved indices would point
    // past the end or at the wrong answer.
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
    // r is applied twice to the plate's x but once to its y. The level and EXP labels are placed
    // relative to this point, so they shift with it.
    const double plateX = 120 * r * r, plateY = top - 350 * r;
    std::vector<Expect> want = {
        {"Sprite", "img/1000_bg_savanna_m.png", {}, kW / 2, kH / 2, 0, true, 1.34 * r},
        {"Sprite", "img/sample_scene_hunger.png", {}, 150 * r, top - 50 * r, 100, true, 1.25 * r},
        {"Label", "", " 0/30", 150 * r + 7 * r, top - 50 * r - 30 * r, 200},
        {"Sprite", "img/sample_scene_level.png", {}, plateX, plateY, 100, true, 1.25 * r, 0},
        // EXP 0 of 1: the meter has no width yet.
        {"Sprite",
         "img/sample_scene_exp.png",
         {},
         (120 * r + 36) * r,
         top - 398 * r,
         101,
         true,
         0,
         0},
        {"Label", "", "1", plateX + 320 * r, plateY + 35 * r, 200, true, 0, 1},
        {"Label", "", "0/1", plateX + 315 * r, plateY - 25 * r, 200, true, 0, 1},
    };
    // All ten slots have a picture and a countdown label from the start. The first five are full;
    // an empty slot keeps both nodes, hidden, with picture 0 and the text 11:11.
    for (int k = 1; k <= 10; ++k) {
        const bool full = k <= 5;
        const int color = full ? res.answers[colors + size_t(k - 1)]["value"].GetInt() : 0;
        want.push_back({"MenuItemImage",
                        "img/04_mokotiman_" + std::to_string(color) + ".png",
                        {},
                        mkX(k),
                        mkY(k),
                        1,
                        full,
                        0.9 * r});
        // A bun placed this second spoils in exactly a day.
        want.push_back(
            {"Label", "", full ? "24:00" : "11:11", mkX(k) + 4, mkY(k) - 50 * r, 200, full});
    }
    want.push_back({"Label", "", "2026/12/25(FRI)", 430 * r, 350 * r, 200});
    // The clock is eight separate labels, one for each character, with x offsets from the centre
    // C. The pinned 08:00:00 gives 0, 8, colon, 0, 0 in the large row and colon, 0, 0 for the
    // seconds, set slightly lower.
    const struct {
        double dx, y;
        const char* text;
    } digits[] = {{-144, 350, "0"}, {-72, 350, "8"}, {0, 350, ":"},   {72, 350, "0"},
                  {144, 350, "0"},  {202, 327, ":"}, {237, 327, "0"}, {272, 327, "0"}};
    for (const auto& d : digits) want.push_back({"Label", "", d.text, C + d.dx * r, d.y * r, 200});
    // Both banners exist from the first frame and count as visible; an opacity of 0 is what keeps
    // them unseen until something raises them.
    want.push_back({"Sprite",
                    "img/1004_lv_up.png",
                    {},
                    220 * r,
                    145 * r + 500 * rh,
                    900,
                    true,
                    1.15 * r,
                    0.5,
                    0});
    want.push_back({"Sprite",
                    "img/bonus.png",
                    {},
                    kW / 2 + 150 * r,
                    kH / 2 + 450 * rh,
                    900,
                    true,
                    1.15 * r,
                    0.5,
                    0});
    want.push_back(
        {"MenuItemImage", "img/sample_scene_eye.png", {}, 100 * r, 355 * r, 1, true, 1.15 * r});
    const char* buttons[] = {"uranai", "voice", "camera", "shop", "setting"};
    // The first button has z 100 and the other four have 1. After sorting it therefore follows the
    // hunger and level plates, which also have 100, and comes before the meter at 101.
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
    // Built last but with z 0, so sorting puts it second, right behind the background.
    want.push_back({"CharaView", "", {}, 0, 0, 0});
    // The sort has to be stable: nodes with equal z are drawn in building order, and a plain sort
    // could swap them and make the comparison by index fail.
    std::stable_sort(want.begin(), want.end(),
                     [](const Expect& a, const Expect& b) { return a.z < b.z; });

    const auto nodes = homeNodes(res.answers[dump]);
    // An ASSERT, since the loop below uses the same index for both lists.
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

// Each case starts from an empty data directory with its own clock, time zone and clothes id, then
// reads the background and the date label. Both must follow the local time, not UTC.
TEST(HomeScreen, BackgroundFollowsLocalHourAndClothes) {
    struct Case {
        int64_t t;
        const char* tz;
        int clothes;
        const char* image;
        const char* date;
    };
    // The picture name joins a clothes prefix and a suffix for the hour. The rows cover 08:00 with
    // _m, 12:00 with no suffix, 17:30 with _e, and 18:00 and 05:59 with _n. The New York row is 26
    // h 59 min after Friday 08:00 UTC, so Saturday 10:59 UTC, five hours ahead of local time.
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
        // The background is the first node built at z 0, so it leads the dump.
        EXPECT_EQ(nodes[0].image, c.image);
        const auto date = findAt(nodes, "Label", 430 * r, 350 * r);
        ASSERT_TRUE(date);
        EXPECT_EQ(date->text, c.date);
    }
}

namespace {

// Total EXP at which a level is left, truncated to a whole number: 1 for level 1, 7 for level 2
// (7.6), 17 for level 3 (17.1). Level 0 gives 0, so the span of level 1 can be computed as
// threshold(1) - threshold(0) like that of any other.
int threshold(int level) {
    return level <= 0 ? 0 : static_cast<int>(level * level * 1.9);
}

// True when the file was started at least once; other actions on the same file do not count.
// HasMember is asked first because rapidjson does not allow reading a member that is absent.
bool played(const rapidjson::Value& soundsAnswer, const std::string& file) {
    for (const auto& s : soundsAnswer["sounds"].GetArray()) {
        if (s.HasMember("file") && file == s["file"].GetString() &&
            std::string(s["action"].GetString()) == "play")
            return true;
    }
    return false;
}

int countPlayed(const rapidjson::Value& soundsAnswer, const std::string& file) {
    int n = 0;
    for (const auto& s : soundsAnswer["sounds"].GetArray()) {
        // The whole chain of conditions is one bool, added as 0 or 1.
        n += s.HasMember("file") && file == s["file"].GetString() &&
             std::string(s["action"].GetString()) == "play";
    }
    return n;
}

// kiraru-ctl get prints the bare value.
int getInt(const rapidjson::Document& d) {
    // Anything that is not a 32-bit integer, a null answer included, becomes -999, which none of
    // the expected values equals, so a failed read shows up as a failed comparison.
    return d.IsInt() ? d.GetInt() : -999;
}

}  // namespace

// One first-boot data set is copied to two directories for each case. The app feeds the bun by a
// tap in a, the tool feeds the same slot in b at the same pinned time, and the tool's results are
// the reference for a's saved data, labels, particles and sounds.
TEST(HomeScreen, FeedingMatchesKiraruCtlOnACopyOfTheData) {
    TempDir base, a, b;
    {
        // First boot at 08:00: five buns, 0/30 HP.
        Script s;
        s.startHome(kFri0800);
        const auto res = run(base.path.string(), s);
        ASSERT_EQ(res.answers.size(), s.lines.size()) << res.tool.err;
    }
    const int64_t t1 = kFri0800 + 120;  // no HP drained yet, no bun due
    struct Case {
        int slot, hp;
        bool lucky;
    };
    // The four cases cover an empty stomach, a partly filled one with the lucky colour, one
    // already at the maximum of 30, and a fuller one with the lucky colour.
    for (const Case c :
         {Case{1, 0, false}, Case{2, 5, true}, Case{3, 30, false}, Case{4, 20, true}}) {
        SCOPED_TRACE("slot " + std::to_string(c.slot));
        copyData(base.path, a.path);
        copyData(base.path, b.path);
        const std::string slot = std::to_string(c.slot);
        const int color = getInt(ctl(a.path, {"get", "food_color_" + slot, "--type", "int"}));
        ASSERT_GE(color, 0);
        // For an unlucky feeding the next of the eight colours is stored. The modulo keeps it in
        // range, so colour 7 gives 0, and the result can never equal the bun's own colour.
        const int lucky = c.lucky ? color : (color + 1) % 8;
        // HP and lucky colour are written to both copies, since any difference before the feeding
        // would make the later comparison meaningless.
        for (const auto* d : {&a, &b}) {
            ASSERT_FALSE(ctl(d->path, {"set", "hp_now_001", std::to_string(c.hp), "--type", "int"})
                             .IsNull());
            ASSERT_FALSE(
                ctl(d->path, {"set", "lucky_color", std::to_string(lucky), "--type", "int"})
                    .IsNull());
        }

        Script s;
        s.startHome(t1);
        s.frames(2);
        // The index is not kept; the line is here so that the second sounds answer holds just what
        // the tap caused.
        s.add("sounds");  // what played before the tap
        s.tap(mkX(c.slot), mkY(c.slot));
        // Exactly one frame: the banner check at the end relies on a single step of 10.
        s.frames(1);
        const size_t dump = s.add("dump");
        const size_t sounds = s.add("sounds");
        const auto res = run(a.path.string(), s);
        ASSERT_EQ(res.answers.size(), s.lines.size()) << res.tool.out << res.tool.err;

        const std::string now = std::to_string(t1);
        // The tool goes through the same stages as the app, opening, a frame, then the feeding,
        // each with the clock set to t1, so that nothing depends on the real time.
        ASSERT_FALSE(ctl(b.path, {"--now", now, "care", "open"}).IsNull());
        ASSERT_FALSE(ctl(b.path, {"--now", now, "care", "frame"}).IsNull());
        const auto feed = ctl(b.path, {"--now", now, "care", "feed", slot});
        ASSERT_TRUE(feed.IsObject());
        const auto status = ctl(b.path, {"--now", now, "care", "status"});
        ASSERT_TRUE(status.IsObject());

        // The saved settings agree with the tool's.
        const auto appStatus = ctl(a.path, {"--now", now, "care", "status"});
        // The app's data is read with the same tool command as the reference, so a difference can
        // come only from what was saved.
        ASSERT_TRUE(appStatus.IsObject());
        for (const char* key : {"lv", "exp", "hp_now", "hp_max", "bonus"})
            EXPECT_EQ(appStatus[key].GetInt(), status[key].GetInt()) << key;
        for (unsigned i = 0; i < 10; ++i) {
            EXPECT_EQ(appStatus["slots"][i]["full"].GetBool(),
                      status["slots"][i]["full"].GetBool());
        }
        // Slots are numbered from 1 and the array from 0. The comparison above would also pass if
        // neither side had fed, so the emptied slot is checked on its own.
        EXPECT_FALSE(appStatus["slots"][unsigned(c.slot - 1)]["full"].GetBool());
        // Feeding stores a wait time one second after the feeding itself.
        EXPECT_EQ(getInt(ctl(a.path, {"get", "food_give_wait_unixtime", "--type", "int"})), t1 + 1);

        // The labels show them.
        const auto nodes = homeNodes(res.answers[dump]);
        const int lv = status["lv"].GetInt(), exp = status["exp"].GetInt();
        char hp[16], expText[32];
        // HP is padded to two places, so 0 of 30 reads " 0/30", with a leading space.
        std::snprintf(hp, sizeof hp, "%2d/%d", status["hp_now"].GetInt(),
                      status["hp_max"].GetInt());
        // EXP is shown relative to the current level. With a total of 1 at level 2 that is 1 - 1 =
        // 0 out of 7 - 1 = 6, so "0/6".
        std::snprintf(expText, sizeof expText, "%d/%d", exp - threshold(lv - 1),
                      threshold(lv) - threshold(lv - 1));
        const double plateX = 120 * r * r, plateY = top - 350 * r;
        const auto hpLabel = findAt(nodes, "Label", 157 * r, top - 80 * r);
        const auto lvLabel = findAt(nodes, "Label", plateX + 320 * r, plateY + 35 * r);
        const auto expLabel = findAt(nodes, "Label", plateX + 315 * r, plateY - 25 * r);
        ASSERT_TRUE(hpLabel && lvLabel && expLabel);
        EXPECT_EQ(hpLabel->text, hp);
        EXPECT_EQ(lvLabel->text, std::to_string(lv));
        EXPECT_EQ(expLabel->text, expText);

        // The bun is gone, its pop and the sparkle of the tool's strength are on screen.
        const auto bun = findAt(nodes, "MenuItemImage", mkX(c.slot), mkY(c.slot));
        ASSERT_TRUE(bun);
        EXPECT_FALSE(bun->visible);
        // The tool counts sparkle strengths from 0 while the particle and sound files are numbered
        // from 1.
        const int j = feed["sparkle"].GetInt() + 1;
        const auto pop = findImage(nodes, "particle/lost6.plist");
        ASSERT_TRUE(pop);
        EXPECT_NEAR(pop->x, mkX(c.slot), 0.01);
        EXPECT_NEAR(pop->y, mkY(c.slot), 0.01);
        EXPECT_EQ(pop->z, 300);
        const auto sparkle = findImage(nodes, "particle/expgetD" + std::to_string(j) + ".plist");
        ASSERT_TRUE(sparkle);
        EXPECT_NEAR(sparkle->x, 150 * r, 0.01);
        EXPECT_NEAR(sparkle->y, top - 50 * r, 0.01);
        EXPECT_EQ(sparkle->z, 300);

        const auto& heard = res.answers[sounds];
        EXPECT_TRUE(played(heard, "se/pow.mp3"));
        EXPECT_TRUE(played(heard, "se/shinemkm" + std::to_string(j) + ".mp3"));
        // Compared as equal instead of expected true, so the sound must also stay away when the
        // level did not rise.
        EXPECT_EQ(played(heard, "se/lvup1.mp3"), feed["level_up"].GetBool());
        const auto banner = findImage(nodes, "img/1004_lv_up.png");
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->opacity, feed["level_up"].GetBool() ? 10 : 0);
    }
}

// Samples the banner at chosen frames after one feeding and compares it with a small model of its
// movement run here. The EXP meter is checked on the same dumps.
TEST(HomeScreen, LevelUpBannerRisesHoldsAndFallsBack) {
    TempDir dir;
    Script s;
    s.startHome(kFri0800);
    s.tap(mkX(1), mkY(1));  // 0 HP: 1 EXP, which leaves level 1
    // The samples sit around the turning points: 9 to 11 where the meter changes, 25 and 26 where
    // opacity goes from 250 to 255, 41 to 43 where the hold ends and the first drop gives 248, and
    // 78 to 80 where 3 becomes 0.
    const int samples[] = {1, 9, 10, 11, 25, 26, 41, 42, 43, 60, 78, 79, 80};
    std::vector<size_t> dumps;
    int at = 0;
    for (int f : samples) {
        // frames advances by a number of frames, so the difference from the last sample is passed.
        s.frames(f - at);
        at = f;
        dumps.push_back(s.add("dump"));
    }
    const size_t exp = s.add("get exp_001 int"), lv = s.add("get lv_001 int");
    const auto res = run(dir.path.string(), s);
    ASSERT_EQ(res.answers.size(), s.lines.size()) << res.tool.err;
    // Level 2 now, with 1 EXP (4 when the bun had the lucky colour, absent: brown).
    const int level = res.answers[lv]["value"].GetInt();
    ASSERT_EQ(level, 2);
    // Position within level 2, which spans 1 to 7: a total of 1 gives 0 and a total of 4 gives 3/6
    // = 0.5. The double divisor avoids integer division.
    const double fraction = (res.answers[exp]["value"].GetInt() - threshold(level - 1)) /
                            double(threshold(level) - threshold(level - 1));

    // The rule frame by frame: +10 while rising by trunc((255 - opacity) / 10) rh, 15 frames
    // held, then -7 down to 0 and back to the base y.
    const double base = 145 * r + 500 * rh;
    int opacity = 0, held = 0;
    bool flag = true;
    double y = base;
    std::map<int, std::pair<int, double>> want;
    for (int f = 1; f <= 80; ++f) {
        if (flag && opacity < 255) {
            opacity = std::min(opacity + 10, 255);
            // Uses the opacity already raised in this frame. The first step is trunc(24.5) = 24
            // and the steps shrink until they are 0 from opacity 250 on, so the rise slows to a
            // halt.
            y += static_cast<int>((255 - opacity) * 0.1) * rh;
            held = 0;
        } else if (flag) {
            // Full opacity is reached in frame 26, frames 27 to 41 count to 15, and frame 42
            // clears the flag while still at 255. The fall thus starts in frame 43.
            if (++held > 15) flag = false;
        } else {
            // Clamped because 255 is not a multiple of 7: the 37th step, in frame 79, would give
            // -4. The height stays put during the fade and jumps back once nothing is visible.
            opacity = std::max(opacity - 7, 0);
            if (opacity == 0) y = base;
        }
        want[f] = {opacity, y};
    }
    const double meterFull = pngWidth("img/sample_scene_exp.png") * 1.25 * r;
    for (size_t i = 0; i < dumps.size(); ++i) {
        const int f = samples[i];
        SCOPED_TRACE("frame " + std::to_string(f));
        const auto nodes = homeNodes(res.answers[dumps[i]]);
        const auto banner = findImage(nodes, "img/1004_lv_up.png");
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->opacity, want[f].first);
        EXPECT_NEAR(banner->y, want[f].second, 0.01);
        // The EXP meter stays full for ten updates (the label refresh of the feeding and nine
        // frames), then shows the new level's fraction.
        const auto meter = findImage(nodes, "img/sample_scene_exp.png");
        ASSERT_TRUE(meter);
        EXPECT_NEAR(meter->bw, f <= 9 ? meterFull : meterFull * fraction, 0.01);
    }
}

// Three bonus buns join the five of the first boot, so slots 1 to 8 must be full. One banner and
// one sound stand for all three, and the banner is then followed through its rise, hold and fall.
TEST(HomeScreen, BonusBunsAfterTheAlarmRaiseTheBonusBannerOnce) {
    TempDir dir;
    Script s;
    // First boot counts the last grant 14.4 hours back: three buns are due at 07:50 + 10 min.
    s.startHome(kFri0800, {"set alarm_on bool true", "set alarm_is_week5 bool true",
                           "set alarm_hour int 7", "set alarm_min int 50"});
    const size_t first = s.add("dump");
    const size_t sounds = s.add("sounds");
    const size_t pending = s.add("get mk_bonus_num int");
    std::vector<std::pair<int, size_t>> dumps;
    // Frames are counted from the building of the screen, and 15 have passed when startHome is
    // done.
    int at = 15;
    for (int f : {37, 82, 83, 84, 109}) {
        s.frames(f - at);
        at = f;
        dumps.push_back({f, s.add("dump")});
    }
    const auto res = run(dir.path.string(), s);
    ASSERT_EQ(res.answers.size(), s.lines.size()) << res.tool.err;

    const auto nodes = homeNodes(res.answers[first]);
    for (int k = 1; k <= 10; ++k) {
        const auto bun = findAt(nodes, "MenuItemImage", mkX(k), mkY(k));
        ASSERT_TRUE(bun);
        EXPECT_EQ(bun->visible, k <= 8) << "slot " << k;
    }
    // The pending count is back at 0 because the screen has handed the buns out.
    EXPECT_EQ(res.answers[pending]["value"].GetInt(), 0);
    EXPECT_EQ(countPlayed(res.answers[sounds], "se/giveBonus.mp3"), 1);
    EXPECT_TRUE(played(res.answers[sounds], "se/pow.mp3"));

    // +7 a frame from the build on (15 frames of cross-fade so far), 45 frames held, -10.
    const double base = kH / 2 + 450 * rh;
    const auto banner = findImage(nodes, "img/bonus.png");
    ASSERT_TRUE(banner);
    // 15 frames at +7 each.
    EXPECT_EQ(banner->opacity, 105);
    EXPECT_GT(banner->y, base);
    // 36 steps give 252, so frame 37 clamps to 255. The hold of 45 frames lasts to frame 82, frame
    // 83 ends it still at 255, and frame 84 is the first at 245. Frame 109 would be -5 and clamps
    // to 0, which also returns the banner to its base height.
    const std::map<int, int> want = {{37, 255}, {82, 255}, {83, 255}, {84, 245}, {109, 0}};
    for (const auto& [f, index] : dumps) {
        const auto b = findImage(homeNodes(res.answers[index]), "img/bonus.png");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->opacity, want.at(f)) << "frame " << f;
        if (f == 109) {
            EXPECT_NEAR(b->y, base, 0.01);
        }
    }
}

// The clock is moved once and the limits are written relative to it, so the remaining times are
// exact. One frame then has to bring the labels up to date.
TEST(HomeScreen, CountdownsUnderTheBuns) {
    TempDir dir;
    Script s;
    s.startHome(kFri0800);
    const int64_t t = kFri0800 + 100;
    s.add("clock " + std::to_string(t));
    // From one minute up the text is hours and minutes, below that the bare seconds. A full day
    // reads 24:00 and does not wrap to 00:00.
    const struct {
        int64_t left;
        const char* text;
    } cases[] = {{3 * 3600 + 5 * 60, "03:05"},
                 {59 * 60, "00:59"},
                 {45, "45"},
                 {3600, "01:00"},
                 {86400, "24:00"}};
    // These slots are full since the first boot, so a new limit is enough. Slot 6 is empty and
    // needs status, colour and limit below.
    for (int k = 1; k <= 5; ++k) {
        s.add("set food_limit_time_" + std::to_string(k) + " int " +
              std::to_string(t + cases[k - 1].left));
    }
    // A damaged colour still shows a bun that can be fed.
    for (const char* set : {"set food_status_6 int 1", "set food_color_6 int 42"}) s.add(set);
    s.add("set food_limit_time_6 int " + std::to_string(t + 600));
    s.frames(1);
    const size_t dump = s.add("dump");
    const auto res = run(dir.path.string(), s);
    ASSERT_EQ(res.answers.size(), s.lines.size()) << res.tool.err;
    const auto nodes = homeNodes(res.answers[dump]);
    const auto damaged = findAt(nodes, "MenuItemImage", mkX(6), mkY(6));
    ASSERT_TRUE(damaged);
    EXPECT_TRUE(damaged->visible);
    // Colour 42 has no picture of its own and falls back to picture 0. The width check proves that
    // a picture was really loaded.
    EXPECT_EQ(damaged->image, "img/04_mokotiman_0.png");
    EXPECT_GT(damaged->bw, 0);
    for (int k = 1; k <= 5; ++k) {
        const auto label = findAt(nodes, "Label", mkX(k) + 4, mkY(k) - 50 * r);
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->visible);
        EXPECT_EQ(label->text, cases[k - 1].text) << cases[k - 1].left;
    }
}

// Taps the toggle to hide, changes the data while hidden, then presses and releases it separately
// to show everything again, with a dump at each stage.
TEST(HomeScreen, ShowHideToggle) {
    TempDir dir;
    Script s;
    s.startHome(kFri0800);
    s.add("sounds");
    const double tx = 100 * r, ty = 355 * r;
    s.tap(tx, ty);
    s.frames(1);
    const size_t hidden = s.add("dump");
    const size_t hideSound = s.add("sounds");
    // A bun that appears while hidden stays hidden.
    s.add("set food_status_7 int 1");
    s.add("set food_color_7 int 2");
    s.add("set food_limit_time_7 int " + std::to_string(kFri0800 + 5000));
    s.frames(1);
    const size_t stillHidden = s.add("dump");
    // Touch lines take window points, half the design units, with y counted from the top, hence
    // the flip by kH - ty. Sending down and up separately allows a dump while the finger is still
    // on the button.
    s.add("down 0 " + std::to_string(tx / 2) + " " + std::to_string((kH - ty) / 2));
    const size_t pressed = s.add("dump");
    s.add("up 0 " + std::to_string(tx / 2) + " " + std::to_string((kH - ty) / 2));
    s.frames(1);
    const size_t shown = s.add("dump");
    const size_t showSound = s.add("sounds");
    const auto res = run(dir.path.string(), s);
    ASSERT_EQ(res.answers.size(), s.lines.size()) << res.tool.err;

    // What the toggle hides: labels, plates, meter, the bottom buttons, and the buns.
    auto hides = [](const Seen& n) {
        return n.type == "Label" || n.image.find("sample_scene_btn") != std::string::npos ||
               n.image.find("mokotiman") != std::string::npos ||
               n.image == "img/sample_scene_hunger.png" ||
               n.image == "img/sample_scene_level.png" || n.image == "img/sample_scene_exp.png";
    };
    // The second dump was taken after slot 7 had been filled, so it proves that an update does not
    // bring hidden nodes back.
    for (size_t at : {hidden, stillHidden}) {
        for (const Seen& n : homeNodes(res.answers[at])) {
            if (hides(n)) {
                EXPECT_FALSE(n.visible) << n.type << n.image << n.text;
            } else {
                EXPECT_TRUE(n.visible) << n.type << n.image;  // background, character, toggle
            }
        }
    }
    const auto hiddenNodes = homeNodes(res.answers[hidden]);
    const auto pressedNodes = homeNodes(res.answers[pressed]);
    // Found by position, because the picture is the very thing that changes.
    const auto toggle = findAt(hiddenNodes, "MenuItemImage", tx, ty);
    const auto held = findAt(pressedNodes, "MenuItemImage", tx, ty);
    ASSERT_TRUE(toggle && held);
    EXPECT_EQ(toggle->image, "img/sample_scene_blind.png");
    EXPECT_EQ(held->image, "img/sample_scene_eye.png");  // the pressed image while held
    EXPECT_TRUE(played(res.answers[hideSound], "se/yes1.mp3"));
    EXPECT_FALSE(played(res.answers[hideSound], "se/no1.mp3"));

    const auto after = homeNodes(res.answers[shown]);
    for (const Seen& n : after) {
        // Slots without a bun stay invisible even after showing. They are recognised by being
        // hidden and by carrying picture 0 or the text 11:11; every other node has to be back.
        const bool emptySlot =
            n.visible == false && (n.image == "img/04_mokotiman_0.png" || n.text == "11:11");
        if (!emptySlot) {
            EXPECT_TRUE(n.visible) << n.type << n.image << n.text;
        }
    }
    const auto bun7 = findAt(after, "MenuItemImage", mkX(7), mkY(7));
    ASSERT_TRUE(bun7);
    EXPECT_TRUE(bun7->visible);
    EXPECT_EQ(bun7->image, "img/04_mokotiman_2.png");
    EXPECT_EQ(findAt(after, "MenuItemImage", tx, ty)->image, "img/sample_scene_eye.png");
    EXPECT_TRUE(played(res.answers[showSound], "se/no1.mp3"));
}

// For each of the four buttons: the right screen opens, the voice is stopped, the character is
// released or made anew, and no listener stays behind. The first bottom button is not part of the
// table.
TEST(HomeScreen, BottomButtonsLeaveForTheirScreens) {
    struct Case {
        int button;
        const char* name;    // --first-screen
        const char* screen;  // its screen view
        bool keepsCharacter;
    };
    const Case cases[] = {{1, "voice", "Voice Scene", false},
                          {2, "photo", "Photo Scene", true},
                          {3, "costume", "Costume Scene", false},
                          {4, "alarm", "Alaem_top Scene", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Script s;
        s.startHome(kFri0800);
        s.add("sounds");
        s.tap(bottomX(c.button), bottomY);
        s.frames(15);
        const size_t screen = s.add("screen");
        const size_t sounds = s.add("sounds");
        const size_t chara = s.add("chara");
        const size_t listeners = s.add("listeners");
        const size_t tab = s.add("get shop_tab_type int");
        const auto res = run(dir.path.string(), s);
        ASSERT_EQ(res.answers.size(), s.lines.size()) << res.tool.out << res.tool.err;

        bool voiceStopped = false;
        for (const auto& e : res.answers[sounds]["sounds"].GetArray()) {
            // Accumulates over the whole list, since the stop may stand anywhere among the other
            // sounds.
            voiceStopped |= std::string(e["channel"].GetString()) == "voice" &&
                            std::string(e["action"].GetString()) == "stop";
        }
        // A null model means that no character is loaded.
        const bool hasModel = !res.answers[chara]["model"].IsNull();
        const std::string shown = res.answers[screen]["screen"].GetString();
        EXPECT_EQ(shown, c.screen);
        EXPECT_TRUE(voiceStopped);
        // Released on leaving; only the photo screen makes her again.
        EXPECT_EQ(hasModel, c.keepsCharacter);
        // The costume button also stores which shop tab to open, here tab 1.
        if (c.button == 3) {
            EXPECT_EQ(res.answers[tab]["value"].GetInt(), 1);
        }

        // No listener of the home screen is left: the same count as the screen started alone.
        TempDir alone;
        Script direct;
        // This script does not go through startHome, so it sets the window size itself. It then
        // waits the same 15 frames as after the tap, so both counts are taken at a comparable
        // moment.
        direct.add("size 320 568");
        direct.frames(15);
        const size_t aloneListeners = direct.add("listeners");
        const auto res2 = kiraru::test::runScenario(alone.path.string(), direct.lines,
                                                    {"--seed", "7", "--first-screen", c.name});
        ASSERT_EQ(res2.answers.size(), direct.lines.size()) << res2.tool.err;
        EXPECT_EQ(res.answers[listeners]["count"].GetInt(),
                  res2.answers[aloneListeners]["count"].GetInt());
    }
}
