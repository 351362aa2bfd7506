// The daily fortune through the real app: the home screen's button opens it, it slides up in
// 13 frames, draws once a day and stores the draw, shows the stored draw for the rest of the
// day, closes only once the slide has rested, and nothing under it reacts while it is open.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../HomeScenario.h"
#include "support/TempDir.h"

using namespace home_test;
using kiraru::test::TempDir;

namespace {

// The scenarios run in UTC, so this is the local date 20261225 as well, and adding 86400 gives
// 20261226.
constexpr int64_t kFri0800 = 1798185600;  // 2026-12-25 08:00:00 UTC
// Scale from the card's 1242-wide layout to the 640-wide design: about 0.515, so an offset of 250
// becomes about 128.8 points.
constexpr double s = kW / 1242;

// Reads the row straight from the text file, with index 1 as the first line, so the panel is
// compared with the content and not with the app's own lookup. A missing file or an index past the
// end gives an empty list, which the size check in checkPanel catches.
std::vector<std::string> animalRow(int index) {
    std::ifstream in(std::string(KIRARU_ASSET_DIR) + "/fortune/animals.txt");
    std::string line;
    for (int i = 1; std::getline(in, line); ++i) {
        if (i != index) continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t at; (at = line.find(',', start)) != std::string::npos; start = at + 1)
            fields.push_back(line.substr(start, at - start));
        // The last field has no comma after it, so the loop leaves it for this line.
        fields.push_back(line.substr(start));
        return fields;
    }
    return {};
}

std::string repeat(const std::string& piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// One buffer serves every call: the returned pointer shows the latest name, so copy it before
// asking for another index. findImage and pngWidth take a std::string and so make that copy.
char pictureName[32];
const char* picture(int index) {
    std::snprintf(pictureName, sizeof pictureName, "chara/chara_%03d.png", index);
    return pictureName;
}

// The place has three cases: not given accepts any name, an empty string demands an empty label,
// and other text must match exactly.
struct Shown {
    int chara, money, love, work;
    std::optional<std::string> place;  // any non-empty place when not given
    std::string color;
};

// Indexed by the stored lucky_color, 0 to 7; the value 1, for example, is ホワイト.
const char* kColorNames[8] = {"ブラウン", "ホワイト", "イエロー", "レッド",
                              "ピンク",   "グリーン", "ブルー",   "ブラック"};

// Checks the open panel against what it must show, every position from the card's formulas.
void checkPanel(const rapidjson::Value& dumpAnswer, const Shown& want) {
    // A failed ASSERT leaves only this function, and the calling test goes on with its next line.
    const rapidjson::Value* panel = fortunePanel(dumpAnswer);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ((*panel)["position"][1].GetDouble(), 0);  // at rest
    const auto nodes = children(*panel);
    const auto bg = findImage(nodes, "img/fortune_bga.png");
    ASSERT_TRUE(bg);
    // The vertical offsets below are fractions of the background's height as dumped, while the
    // horizontal ones are layout units times s.
    const double px = kW / 2, py = kH / 2, bh = bg->bh;
    EXPECT_NEAR(bg->x, px, 0.01);
    EXPECT_NEAR(bg->y, py, 0.01);
    EXPECT_NEAR(bg->bw, pngWidth("img/fortune_bga.png") * s, 0.05);

    // Points into nodes, which therefore has to stay alive and unchanged while it is used.
    const Seen* backdrop = nullptr;
    for (const auto& n : nodes)
        if (n.type == "LayerColor") backdrop = &n;
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->tag, 999);
    EXPECT_EQ(backdrop->opacity, 140);

    const auto pic = findImage(nodes, picture(want.chara));
    ASSERT_TRUE(pic) << picture(want.chara);
    EXPECT_NEAR(pic->x, px, 0.01);
    EXPECT_NEAR(pic->y, py + 0.215 * bh, 0.01);
    EXPECT_EQ(pic->z, 50);
    EXPECT_NEAR(pic->bw, pngWidth(picture(want.chara)) * 1.5 * s, 0.05);

    // The name between the brackets: both lines as many full-width characters long.
    const auto row = animalRow(want.chara);
    ASSERT_EQ(row.size(), 4u);
    // A full-width character takes 3 bytes in UTF-8, so カバ with 6 bytes gives 2. Both lines then
    // have n + 5 characters, here 7, and being centred on the same point they put the name exactly
    // into the gap between the brackets.
    const size_t n = row[0].size() / 3;
    // Both labels sit on the same point, where findAt would return only the first. The multiset
    // ignores their order and also fails on a third label there.
    std::multiset<std::string> atP,
        expectedAtP = {"「" + repeat("　", n) + "」だよ。", "　" + row[0] + "　　　　"};
    for (const auto& node : nodes) {
        if (node.type == "Label" && std::abs(node.x - px) < 0.01 && std::abs(node.y - py) < 0.01) {
            atP.insert(node.text);
            EXPECT_EQ(node.z, 200);
        }
    }
    EXPECT_EQ(atP, expectedAtP);
    const double factY[3] = {py - 0.062 * bh, py - 0.1 * bh, py - 0.133 * bh};
    for (int i = 0; i < 3; ++i) {
        const auto fact = findAt(nodes, "Label", px - 250 * s, factY[i]);
        ASSERT_TRUE(fact) << i;
        // Field 0 is the name, so the three facts are fields 1 to 3.
        EXPECT_EQ(fact->text, row[size_t(i + 1)]);
        // The left edge of the box equals the position only with a left anchor; a centred label
        // would start half its width earlier.
        EXPECT_NEAR(fact->bx, px - 250 * s, 0.05);  // anchored at its left
    }
    const auto place = findAt(nodes, "Label", px - 235 * s, py - 0.325 * bh);
    const auto color = findAt(nodes, "Label", px + 227 * s, py - 0.325 * bh);
    ASSERT_TRUE(place && color);
    if (want.place) {
        EXPECT_EQ(place->text, *want.place);
    } else {
        EXPECT_FALSE(place->text.empty());
    }
    EXPECT_EQ(color->text, want.color);

    const char* icons[3] = {"img/f_money.png", "img/f_love.png", "img/f_work.png"};
    const double rowX[3] = {px - 407 * s, px - 97 * s, px + 208 * s};
    const int counts[3] = {want.money, want.love, want.work};
    for (int row3 = 0; row3 < 3; ++row3) {
        for (int i = 1; i <= 5; ++i) {
            const auto star =
                findAt(nodes, "Sprite", rowX[row3] + 50 * s * (i - 1), py - 0.215 * bh);
            ASSERT_TRUE(star) << row3 << " " << i;
            // A count of 0 looks like a count of 1: the first star has the row's icon and the
            // other four are img/f_norm.png.
            EXPECT_EQ(star->image, i <= counts[row3] || i == 1 ? icons[row3] : "img/f_norm.png");
            EXPECT_EQ(star->z, 170);
        }
    }
    // The close button's menu.
    bool closeFound = false;
    // Searches the raw children, because children() puts the item in place of its menu and the
    // menu's own position would be lost.
    for (const auto& c : (*panel)["children"].GetArray()) {
        if (std::string(c["type"].GetString()) != "Menu") continue;
        closeFound = true;
        EXPECT_NEAR(c["position"][0].GetDouble(), px, 0.01);
        EXPECT_NEAR(c["position"][1].GetDouble(), py - 0.41 * bh, 0.01);
        EXPECT_EQ(c["z"].GetInt(), 150);
        EXPECT_STREQ(c["children"][0]["image"].GetString(), "img/fortune_btn_close.png");
    }
    EXPECT_TRUE(closeFound);
}

// Height of the close button's centre, from the background as dumped. Call it only with a dump in
// which the panel is open, since it reads the panel and its background without a check.
double closeY(const rapidjson::Value& dumpAnswer) {
    const rapidjson::Value* panel = fortunePanel(dumpAnswer);
    const auto nodes = children(*panel);
    return kH / 2 - 0.41 * findImage(nodes, "img/fortune_bga.png")->bh;
}

}  // namespace

TEST(FortunePanel, SlidesDrawsOnceADayAndClosesOnlyAtRest) {
    TempDir dir;
    // The whole script is written before the app runs. Each add returns the index of its answer,
    // and the checks further down use these indices.
    Script sc;
    sc.startHome(kFri0800);
    // The answer itself is not used: asking clears what has gathered so far, so the next answer
    // holds only the sounds of the opening tap.
    sc.add("sounds");
    sc.tap(bottomX(0), bottomY);
    const size_t opened = sc.add("sounds");
    // Answer indices by frame number, 1 to 14.
    std::map<int, size_t> dumps, gates;
    for (int f = 1; f <= 14; ++f) {
        sc.frames(1);
        dumps[f] = sc.add("dump");
        gates[f] = sc.add("get f_modal_button_enable bool");
        if (f == 12) {
            // Still sliding (y -15): the close button is on screen but does nothing.
            sc.tap(kW / 2, 568 - 0.41 * 1900 * s - 15);
        }
    }
    // Open: touches on a bun, the toggle and a bottom button reach nothing.
    sc.add("sounds");
    sc.tap(mkX(1), mkY(1));
    sc.tap(100 * r, 355 * r);
    sc.tap(bottomX(4), bottomY);
    // Gives a reaction to the three taps time to show before the dump.
    sc.frames(2);
    const size_t under = sc.add("dump");
    const size_t quiet = sc.add("sounds");
    const size_t hp = sc.add("get hp_now_001 int");
    const size_t screen = sc.add("screen");
    // Index of the first of seven answers. The value lambda below counts from here, so the order
    // of the keys matters: date, animal, money, love, work, place, colour.
    const size_t stored = sc.lines.size();
    for (const char* k : {"fortune_updated_date", "fortune_chara_index", "fortune_money",
                          "fortune_love", "fortune_work", "lucky_place", "lucky_color"})
        sc.add(std::string("get ") + k + " int");
    // Close, open again the same day.
    sc.tap(kW / 2, 568 - 0.41 * 1900 * s);
    sc.frames(1);
    const size_t closed = sc.add("dump");
    const size_t gateAfterClose = sc.add("get f_modal_button_enable bool");
    sc.tap(bottomX(0), bottomY);
    // Thirteen frames of sliding and one more for the gate; with fewer, the closing tap that
    // follows would do nothing.
    sc.frames(14);
    const size_t again = sc.add("dump");
    sc.tap(kW / 2, 568 - 0.41 * 1900 * s);
    // The next day.
    sc.add("clock " + std::to_string(kFri0800 + 86400));
    sc.frames(1);
    sc.tap(bottomX(0), bottomY);
    sc.frames(14);
    const size_t nextDay = sc.add("dump");
    const size_t nextDate = sc.add("get fortune_updated_date int");
    const size_t nextChara = sc.add("get fortune_chara_index int");
    const auto res = run(dir.path.string(), sc);
    // An index from add fits its answer only if every line got one, so nothing is read before this
    // check.
    ASSERT_EQ(res.answers.size(), sc.lines.size()) << res.tool.out << res.tool.err;
    ASSERT_TRUE(res.allOk()) << res.tool.out;

    // The slide: 255, 235, ... 15 points a frame, at rest after 13, the gate opened on the 14th.
    double y = -1755;
    for (int f = 1; f <= 14; ++f) {
        if (f <= 13) y += 255 - 20 * (f - 1);
        const rapidjson::Value* panel = fortunePanel(res.answers[dumps[f]]);
        ASSERT_NE(panel, nullptr) << "frame " << f;
        EXPECT_EQ((*panel)["position"][1].GetDouble(), y) << "frame " << f;
        EXPECT_EQ((*panel)["position"][0].GetDouble(), 0);
        EXPECT_EQ((*panel)["z"].GetInt(), 500);
        // The panel already rests on frame 13, but the gate is still shut in that frame.
        EXPECT_EQ(res.answers[gates[f]]["value"].GetBool(), f == 14) << "frame " << f;
    }
    EXPECT_EQ(y, 0);
    // Confirms that the height assumed for the taps matches the real card to half a point;
    // otherwise the closing taps could miss the button.
    ASSERT_NEAR(closeY(res.answers[dumps[14]]), 568 - 0.41 * 1900 * s, 0.5);

    // Opening stops the effects and plays a fortune voice (type 8).
    const auto& openedSounds = res.answers[opened]["sounds"];
    bool effectsStopped = false;
    std::string voice;
    for (const auto& e : openedSounds.GetArray()) {
        const std::string channel = e["channel"].GetString(), action = e["action"].GetString();
        if (channel == "effect" && action == "stop") effectsStopped = true;
        if (channel == "voice" && action == "play") voice = e["file"].GetString();
    }
    EXPECT_TRUE(effectsStopped);
    // Looks the played file up in the tool's list of voices, run on the same data directory once
    // the app has finished. A file that is not listed leaves the type at 0 and fails the check.
    const auto voices = ctl(dir.path.string(), {"voices"});
    ASSERT_TRUE(voices.IsArray());
    int voiceType = 0;
    for (const auto& v : voices.GetArray()) {
        if (voice == v["sound"].GetString()) voiceType = v["type"].GetInt();
    }
    EXPECT_EQ(voiceType, 8) << voice;

    // Nothing under the panel reacted.
    EXPECT_EQ(res.answers[quiet]["sounds"].Size(), 0u) << res.tool.out;
    EXPECT_EQ(res.answers[hp]["value"].GetInt(), 0);
    EXPECT_STREQ(res.answers[screen]["screen"].GetString(), "Fortune_Uranai Scene");
    const auto underNodes = homeNodes(res.answers[under]);
    const auto bun = findAt(underNodes, "MenuItemImage", mkX(1), mkY(1));
    ASSERT_TRUE(bun);
    EXPECT_TRUE(bun->visible);
    const auto date = findAt(underNodes, "Label", 430 * r, 350 * r);
    ASSERT_TRUE(date);
    EXPECT_TRUE(date->visible);

    // The first opening drew and stored; the panel shows what was stored.
    auto value = [&](size_t i) { return res.answers[stored + i]["value"].GetInt(); };
    EXPECT_EQ(value(0), 20261225);
    const int chara = value(1);
    // The data directory was new, so the default index 1 counted as yesterday's animal and is
    // excluded from the draw.
    EXPECT_NE(chara, 1);
    // The place is left open because only its number is known here; the range check below covers
    // that number.
    const Shown first{chara,    value(2),     value(3),
                      value(4), std::nullopt, kColorNames[size_t(value(6))]};
    checkPanel(res.answers[dumps[14]], first);
    EXPECT_GE(value(5), 1);
    EXPECT_LE(value(5), 60);

    // Closed at once, the gate shut again; the same day shows the same panel.
    EXPECT_EQ(fortunePanel(res.answers[closed]), nullptr);
    EXPECT_FALSE(res.answers[gateAfterClose]["value"].GetBool());
    checkPanel(res.answers[again], first);
    // Lists image and text of every child in order. This also compares the name of the place,
    // which checkPanel accepted without knowing it.
    const auto texts = [](const rapidjson::Value& d) {
        std::vector<std::string> out;
        for (const auto& n : children(*fortunePanel(d))) out.push_back(n.image + "|" + n.text);
        return out;
    };
    EXPECT_EQ(texts(res.answers[again]), texts(res.answers[dumps[14]]));

    // The next day: a new draw with another animal.
    EXPECT_EQ(res.answers[nextDate]["value"].GetInt(), 20261226);
    // The panel was opened and closed once more on the first day without a draw, so the animal to
    // avoid is still the first one.
    EXPECT_NE(res.answers[nextChara]["value"].GetInt(), chara);
    const rapidjson::Value* panel = fortunePanel(res.answers[nextDay]);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(findImage(children(*panel), picture(res.answers[nextChara]["value"].GetInt())));
}

TEST(FortunePanel, StoredDrawAndOutOfRangeValues) {
    TempDir dir;
    Script sc;
    // The values are set on the splash, before the home screen is built. The stored date is
    // today's, so opening the panel must not draw.
    sc.startHome(kFri0800,
                 {"set fortune_updated_date int 20261225", "set fortune_chara_index int 19",
                  "set fortune_money int 3", "set fortune_love int 1", "set fortune_work int 5",
                  "set lucky_place int 14", "set lucky_color int 1"});
    sc.tap(bottomX(0), bottomY);
    sc.frames(14);
    const size_t hippo = sc.add("dump");
    const size_t kept = sc.add("get fortune_chara_index int");
    // The panel is closed before the values change, and the next opening has to read them afresh.
    // The date stays at today, so that opening draws nothing either.
    sc.tap(kW / 2, 568 - 0.41 * 1900 * s);
    for (const char* set : {"set fortune_chara_index int 62", "set lucky_place int 0",
                            "set lucky_color int 9", "set fortune_money int 0"})
        sc.add(set);
    sc.tap(bottomX(0), bottomY);
    sc.frames(14);
    const size_t outOfRange = sc.add("dump");
    const size_t stillStored = sc.add("get fortune_chara_index int");
    const auto res = run(dir.path.string(), sc);
    ASSERT_EQ(res.answers.size(), sc.lines.size()) << res.tool.out << res.tool.err;

    // The stored draw of today, as stored: nothing drawn, nothing rewritten.
    checkPanel(res.answers[hippo], {19, 3, 1, 5, "公園", "ホワイト"});
    EXPECT_EQ(res.answers[kept]["value"].GetInt(), 19);
    // Out of range: animal 1, no place, no colour; the first star is always filled.
    checkPanel(res.answers[outOfRange], {1, 0, 1, 5, "", ""});
    // The index 62 is replaced by 1 only for showing; the stored value stays as it was.
    EXPECT_EQ(res.answers[stillStored]["value"].GetInt(), 62);
}
