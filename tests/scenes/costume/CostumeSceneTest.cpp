// The costume screen through the real app, headless in a 320 x 568 window (half the design
// size, so software GL draws frames quickly; touches are given in design points): the board,
// the marker on the worn costume, the detail panel's slide and close gate, changing into the
// winter costume from the home screen, and the help panel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/AppScenario.h"
#include "support/TempDir.h"

using kiraru::test::findNode;
using kiraru::test::runScenario;
using kiraru::test::runTool;
using kiraru::test::ScenarioRun;
using kiraru::test::TempDir;
using rapidjson::Value;

namespace {

// The screen's formulas at 640 x 1136: sx = W / 1242, sy = H / 2208, t = 120 sx, m = H / 2.
constexpr double W = 640, H = 1136;
constexpr double sx = W / 1242, sy = H / 2208, s = sx;
constexpr double t = 120 * sx, m = H / 2;

// A picture's pixel size, read from its PNG header.
std::pair<int, int> pngSize(const std::string& asset) {
    std::ifstream in(std::string(KIRARU_ASSET_DIR) + "/" + asset, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    auto be = [&](int at) {
        return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3];
    };
    return {be(16), be(20)};
}

// The shop background's scaled height, and the detail panel's height and centre.
const double Hb = pngSize("img/1008_bg_shop.png").second * sy;
const double panelH = pngSize("img/shop_modal_bga.png").second * s;
constexpr double px = W / 2, py = H / 2;

struct SlotPlace {
    double x, y;
};
const SlotPlace kSlots[4] = {{370 * sx, m + 0.2 * Hb},
                             {W - 370 * sx, m + 0.2 * Hb},
                             {370 * sx, m - 0.2 * Hb},
                             {W - 370 * sx, m - 0.2 * Hb}};

// Window pixel of a design point (the window is half the design size, y downward).
std::string at(double x, double y) {
    return std::to_string(x / 2) + " " + std::to_string((H - y) / 2);
}
std::string tapSlot(int n) {
    return "tap " + at(kSlots[n - 1].x, kSlots[n - 1].y);
}
const std::string kChange = "tap " + at(px, py - 0.32 * panelH);
const std::string kClose = "tap " + at(px, py - 0.41 * panelH);
const std::string kBack = "tap " + at(t, t);

void importVoices(const std::string& dir) {
    const auto run = kiraru::test::runCtl(dir, {"import-voices"});
    ASSERT_EQ(run.status, 0) << run.err;
}

ScenarioRun runApp(const std::string& dir, const char* first, std::vector<std::string> lines) {
    lines.insert(lines.begin(), {"size 320 568", "clock 1798185600", "wait 0.3"});
    return runScenario(dir, lines, {"--first-screen", first, "--seed", "5"});
}

// A tap on the home screen's costume button, wherever that screen puts it.
std::string homeShopButton() {
    TempDir dir;
    importVoices(dir.path.string());
    auto run = runApp(dir.path.string(), "home", {"dump"});
    const Value* b =
        run.allOk() ? findNode(run.answers[3]["scene"], "image", "img/sample_scene_btn_shop.png")
                    : nullptr;
    EXPECT_NE(b, nullptr) << run.tool.err;
    if (!b) return "tap 0 0";
    const auto& box = (*b)["bbox"];
    return "tap " + at(box[0].GetDouble() + box[2].GetDouble() / 2,
                       box[1].GetDouble() + box[3].GetDouble() / 2);
}

double pos(const Value& n, int k) {
    return n["position"][k].GetDouble();
}

// The costume screen's layer (the running scene's first child).
const Value& layer(const Value& dump) {
    return dump["scene"]["children"][0];
}

// Menu items of the board by tag, and the menu's z.
struct Item {
    const Value* node = nullptr;
    int z = 0;
};
Item boardItem(const Value& dump, int tag) {
    for (const auto& c : layer(dump)["children"].GetArray()) {
        if (std::string(c["type"].GetString()) != "Menu") continue;
        for (const auto& item : c["children"].GetArray()) {
            if (item["tag"].GetInt() == tag) return {&item, c["z"].GetInt()};
        }
    }
    return {};
}

const Value* panel(const Value& dump) {
    return findNode(dump["scene"], "type", "ModalCostumeLayer");
}

// Which slot the marker stands on (0: none found).
int markedSlot(const Value& dump) {
    const Item marker = boardItem(dump, 9999);
    if (!marker.node) return 0;
    for (int n = 1; n <= 4; ++n) {
        if (std::abs(pos(*marker.node, 0) - kSlots[n - 1].x) < 0.01 &&
            std::abs(pos(*marker.node, 1) - kSlots[n - 1].y) < 0.01)
            return n;
    }
    return 0;
}

bool played(const Value& answer, const char* channel, const char* action, const std::string& file) {
    for (const auto& e : answer["sounds"].GetArray()) {
        if (std::string(e["channel"].GetString()) == channel &&
            std::string(e["action"].GetString()) == action &&
            (file.empty() || file == e["file"].GetString()))
            return true;
    }
    return false;
}

}  // namespace

TEST(CostumeScreen, BoardNodesSitWhereTheLayoutPutsThem) {
    TempDir dir;
    importVoices(dir.path.string());
    auto run = runApp(dir.path.string(), "costume", {"dump", "screen"});
    ASSERT_TRUE(run.allOk() && run.tool.status == 0) << run.tool.out << run.tool.err;
    const Value& dump = run.answers[3];
    EXPECT_STREQ(run.answers[4]["screen"].GetString(), "Costume Scene");

    struct Place {
        const char* what;  // image or text
        double x, y;
        int z, tag;
    };
    const Place places[] = {
        {"img/1008_bg_shop.png", W / 2, H / 2, 0, 101},
        {"おみせ", W / 2, H - t - 20 * sy, 200, -1},
        {"img/1001_bg_board.png", W / 2, H * 0.45, 0, 101},
        {"衣装", W / 2, H * 0.725, 200, -1},
        {"キラル\nいつもの衣装", 370 * sx, m - 120 + 0.2 * Hb, 200, -1},
        {"キラル\n冬衣装", W - 370 * sx, m - 120 + 0.2 * Hb, 200, -1},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        const Value* n = findNode(dump["scene"], "image", p.what);
        if (!n) n = findNode(dump["scene"], "text", p.what);
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(pos(*n, 0), p.x, 0.01);
        EXPECT_NEAR(pos(*n, 1), p.y, 0.01);
        EXPECT_EQ((*n)["z"].GetInt(), p.z);
        if (p.tag != -1) {
            EXPECT_EQ((*n)["tag"].GetInt(), p.tag);
        }
    }
    // The four slots (shown: shop_tab_type reads 1), the marker over them, help and back.
    const char* thumbs[4] = {"img/clothes_kiraru_01thumb.png", "img/clothes_kiraru_02thumb.png",
                             "img/clothes_thum.png", "img/clothes_thum.png"};
    const auto [tw, th] = pngSize(thumbs[0]);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("slot " + std::to_string(n));
        const Item slot = boardItem(dump, n);
        ASSERT_NE(slot.node, nullptr);
        EXPECT_STREQ((*slot.node)["image"].GetString(), thumbs[n - 1]);
        EXPECT_TRUE((*slot.node)["visible"].GetBool());
        EXPECT_EQ(slot.z, 1);
        EXPECT_NEAR(pos(*slot.node, 0), kSlots[n - 1].x, 0.01);
        EXPECT_NEAR(pos(*slot.node, 1), kSlots[n - 1].y, 0.01);
        EXPECT_NEAR((*slot.node)["bbox"][2].GetDouble(), tw * sx * 2.2, 0.01);
        EXPECT_NEAR((*slot.node)["bbox"][3].GetDouble(), th * sx * 2.2, 0.01);
    }
    const Item marker = boardItem(dump, 9999);
    ASSERT_NE(marker.node, nullptr);
    EXPECT_STREQ((*marker.node)["image"].GetString(), "img/clothes_selected.png");
    EXPECT_EQ(marker.z, 2);
    EXPECT_EQ(markedSlot(dump), 1);  // nothing saved: costume 1
    for (auto [image, x, y, z] : {std::tuple{"img/1007_help.png", W - t, H * 0.8, 150},
                                  std::tuple{"img/06_back.png", t, t, 200}}) {
        const Value* b = findNode(dump["scene"], "image", image);
        ASSERT_NE(b, nullptr) << image;
        EXPECT_NEAR(pos(*b, 0), x, 0.01) << image;
        EXPECT_NEAR(pos(*b, 1), y, 0.01) << image;
    }
}

// Through the home screen's buttons: back and in again rebuilds the board, whose marker follows
// chara1_clothes_id (slots 1 to 4; anything else marks slot 1).
TEST(CostumeScreen, MarkerFollowsTheSavedCostume) {
    TempDir dir;
    importVoices(dir.path.string());
    const std::string shopButton = homeShopButton();
    struct Case {
        const char* value;
        int slot;
    };
    const Case cases[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"0", 1}, {"5", 1}, {"-2", 1}};
    std::vector<std::string> lines = {"dump"};
    for (const Case& c : cases) {
        lines.insert(lines.end(),
                     {kBack, "wait 0.4", std::string("set chara1_clothes_id int ") + c.value,
                      "screen", shopButton, "wait 0.4", "screen", "dump", "listeners"});
    }
    auto run = runApp(dir.path.string(), "costume", lines);
    ASSERT_TRUE(run.allOk() && run.tool.status == 0) << run.tool.out << run.tool.err;
    ASSERT_EQ(run.answers.size(), 4 + std::size(cases) * 9);
    EXPECT_EQ(markedSlot(run.answers[3]), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string("chara1_clothes_id ") + cases[i].value);
        const size_t base = 4 + i * 9;
        EXPECT_STREQ(run.answers[base + 3]["screen"].GetString(), "Main Scene");
        EXPECT_STREQ(run.answers[base + 6]["screen"].GetString(), "Costume Scene");
        EXPECT_EQ(markedSlot(run.answers[base + 7]), cases[i].slot);
        // Each round trip leaves the same listeners behind: none of the left screens'.
        EXPECT_EQ(run.answers[base + 8]["count"].GetInt(), run.answers[4 + 8]["count"].GetInt());
    }
}

TEST(CostumeScreen, DetailPanelSlidesInAndClosesOnlyOnceItRests) {
    TempDir dir;
    importVoices(dir.path.string());
    auto run = runApp(dir.path.string(), "costume",
                      {tapSlot(3),
                       tapSlot(4),
                       "dump",
                       "get shop_button_id int",               // 3-6: placeholders
                       "set f_modal_button_enable bool true",  // 7: a stale gate
                       tapSlot(1),
                       "dump",  // 8-9: opened, not moved
                       "wait 0.0167",
                       "dump",  // 10-11: one tick
                       kClose,
                       "wait 0.0833",
                       "dump",  // 12-14: six ticks
                       kBack,
                       "wait 0.2",
                       "dump",
                       "get f_modal_button_enable bool",  // 15-18: 13 ticks, 18 >
                       "screen",
                       kClose,
                       "dump",
                       "get f_modal_button_enable bool",
                       "get shop_button_id int"});
    ASSERT_TRUE(run.allOk() && run.tool.status == 0) << run.tool.out << run.tool.err;
    const auto& a = run.answers;
    // Placeholders open nothing and write nothing.
    EXPECT_EQ(panel(a[5]), nullptr);
    EXPECT_EQ(a[6]["value"].GetInt(), 0);  // never written

    // Opened: 1755 below its place, then 255, then 255 + 235 + ... up.
    ASSERT_NE(panel(a[9]), nullptr);
    EXPECT_NEAR(pos(*panel(a[9]), 1), -1755, 0.01);
    EXPECT_NEAR(pos(*panel(a[11]), 1), -1755 + 255, 0.01);
    // The close tap during the slide did nothing; the dimming runs 0, 20, ...
    ASSERT_NE(panel(a[14]), nullptr);
    double y = -1755;
    for (int k = 0; k < 6; ++k) y += 255 - 20 * k;
    EXPECT_NEAR(pos(*panel(a[14]), 1), y, 0.01);
    const Value* dim = findNode(*panel(a[14]), "type", "LayerColor");
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ((*dim)["tag"].GetInt(), 999);
    EXPECT_EQ((*dim)["opacity"].GetInt(), 120);
    // Resting at the origin; the gate is open; the dimming stays at 140; the board behind
    // did not react to the back button.
    ASSERT_NE(panel(a[17]), nullptr);
    EXPECT_NEAR(pos(*panel(a[17]), 1), 0, 0.01);
    EXPECT_EQ((*findNode(*panel(a[17]), "type", "LayerColor"))["opacity"].GetInt(), 140);
    EXPECT_TRUE(a[18]["value"].GetBool());
    EXPECT_STREQ(a[19]["screen"].GetString(), "Modal_Costume Layer");
    // The panel's own nodes, at rest: costume 1's name and picture shown, costume 2's hidden.
    const Value& p = *panel(a[17]);
    const double h = panelH;
    struct Node {
        const char* what;
        double x, y;
        bool visible;
    };
    const Node nodes[] = {
        {"img/shop_modal_bga.png", px, py, true},
        {"キラルいつもの衣装", px, py + 0.43 * h, true},
        {"キラル冬衣装", px, py + 0.43 * h, false},
        {"img/clothes_kiraru_01.png", px, py + 0.07 * h, true},
        {"img/clothes_kiraru_02.png", px, py + 0.07 * h, false},
        {"img/101_button.png", px, py - 0.32 * h, true},
        {"きがえる！", px, py - 0.32 * h, true},
    };
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.what);
        const Value* v = findNode(p, "image", n.what);
        if (!v) v = findNode(p, "text", n.what);
        ASSERT_NE(v, nullptr);
        EXPECT_NEAR(pos(*v, 0), n.x, 0.01);
        EXPECT_NEAR(pos(*v, 1), n.y, 0.01);
        EXPECT_EQ((*v)["visible"].GetBool(), n.visible);
    }
    const Value* close = findNode(p, "image", "img/fortune_btn_close.png");
    ASSERT_NE(close, nullptr);
    EXPECT_NEAR((*close)["bbox"][1].GetDouble() + (*close)["bbox"][3].GetDouble() / 2,
                py - 0.41 * h, 0.01);
    // Closed: gone, the gate shut again, the chosen id kept.
    EXPECT_EQ(panel(a[21]), nullptr);
    EXPECT_FALSE(a[22]["value"].GetBool());
    EXPECT_EQ(a[23]["value"].GetInt(), 1);
}

// From the home screen: the winter costume, "きがえる！", and back home in it; a restart keeps it.
TEST(CostumeScreen, ChangingIntoTheWinterCostumeDressesKiraruAndLasts) {
    TempDir dir;
    importVoices(dir.path.string());
    const std::string shopButton = homeShopButton();
    auto run = runApp(dir.path.string(), "home",
                      {"chara", shopButton, "wait 0.4", "screen", "sounds",  // 3-7
                       tapSlot(2), "wait 0.3", "get shop_button_id int",     // 8-10
                       kChange, "sounds", "wait 0.4", "screen", "chara",     // 11-15
                       "get chara1_clothes_id int", "dump"});                // 16-17
    ASSERT_TRUE(run.allOk() && run.tool.status == 0) << run.tool.out << run.tool.err;
    const auto& a = run.answers;
    EXPECT_STREQ(a[3]["model"].GetString(), "kiraru_01.model.json");
    EXPECT_STREQ(a[6]["screen"].GetString(), "Costume Scene");
    EXPECT_EQ(a[10]["value"].GetInt(), 2);
    EXPECT_TRUE(played(a[12], "effect", "play", "se/set.mp3")) << run.tool.out;
    EXPECT_TRUE(played(a[12], "voice", "stop", "")) << run.tool.out;
    EXPECT_STREQ(a[14]["screen"].GetString(), "Main Scene");
    EXPECT_STREQ(a[15]["model"].GetString(), "kiraru_02.model.json");
    EXPECT_EQ(a[16]["value"].GetInt(), 2);
    const Value* bg = findNode(a[17]["scene"], "type", "Sprite");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(std::string((*bg)["image"].GetString()).rfind("img/2000_bg_savanna", 0), 0u)
        << (*bg)["image"].GetString();

    // A restart: home shows her in it, and the board marks it.
    auto again = runApp(dir.path.string(), "home", {"chara", "dump"});
    ASSERT_TRUE(again.allOk() && again.tool.status == 0) << again.tool.err;
    EXPECT_STREQ(again.answers[3]["model"].GetString(), "kiraru_02.model.json");
    EXPECT_EQ(
        std::string((*findNode(again.answers[4]["scene"], "type", "Sprite"))["image"].GetString())
            .rfind("img/2000_bg_savanna", 0),
        0u);
    auto board = runApp(dir.path.string(), "costume", {"dump"});
    ASSERT_TRUE(board.allOk() && board.tool.status == 0) << board.tool.err;
    EXPECT_EQ(markedSlot(board.answers[3]), 2);
}

// Choosing the costume she already wears opens its panel through the marker and still reloads.
TEST(CostumeScreen, TheWornCostumeOpensAndReloadsToo) {
    TempDir dir;
    importVoices(dir.path.string());
    auto run = runApp(dir.path.string(), "costume",
                      {tapSlot(1), "wait 0.3", "dump", kChange, "wait 0.4", "screen", "chara"});
    ASSERT_TRUE(run.allOk() && run.tool.status == 0) << run.tool.out << run.tool.err;
    EXPECT_NE(panel(run.answers[5]), nullptr);
    EXPECT_STREQ(run.answers[8]["screen"].GetString(), "Main Scene");
    EXPECT_STREQ(run.answers[9]["model"].GetString(), "kiraru_01.model.json");
}

// The help panel of both screens: the picture of its kind, and a close that waits for the rest.
TEST(CostumeScreen, HelpPanelsShowTheirPictures) {
    struct Case {
        const char* screen;
        double x, y;  // the help button
        int kind;
        const char* picture;
    };
    const Case cases[] = {
        {"costume", W - t, H * 0.8, 3, "img/help_img_shop1.png"},
        {"voice", W - 120 * s, H / 2 + 340, 0, "img/help_img_voice_white.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        TempDir dir;
        importVoices(dir.path.string());
        const std::string close = "tap " + at(W / 2, H / 2 - 430);
        auto run = runApp(
            dir.path.string(), c.screen,
            {"set modal_help_type int 7", "sounds", "tap " + at(c.x, c.y), "sounds",
             "get modal_help_type int", "wait 0.05", close, "wait 0.3", "dump", close, "dump"});
        ASSERT_TRUE(run.allOk() && run.tool.status == 0) << run.tool.out << run.tool.err;
        const auto& a = run.answers;
        EXPECT_TRUE(played(a[6], "effect", "play", "se/pow.mp3")) << run.tool.out;
        EXPECT_EQ(a[7]["value"].GetInt(), c.kind);
        // The early close did nothing: the picture is up, at rest.
        const Value* picture = findNode(a[11]["scene"], "image", c.picture);
        ASSERT_NE(picture, nullptr);
        EXPECT_NEAR((*picture)["bbox"][1].GetDouble() + (*picture)["bbox"][3].GetDouble() / 2,
                    H / 2 - 10, 0.5);
        EXPECT_EQ(findNode(a[13]["scene"], "image", c.picture), nullptr);
    }
}
