// The voice gallery through the real app, headless in a 320 x 568 window (half the design
// size, so software GL draws frames quickly; touches are given in design points): its layout, each
// row's lock state beside kiraru-ctl's on a copy of the same data, replaying heard lines, the level
// texts, scrolling to the last row and the help panel.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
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

// The screen's formulas at 640 x 1136: s = W / 1242.
constexpr double W = 640, H = 1136;
constexpr double s = W / 1242;
constexpr int kVoices = 202;
constexpr double kListX = W / 4.625, kListY = H / 3.1;
constexpr double kListW = 710 * s, kViewH = 1045 * s;
constexpr double kContentH = 160 * s + 150 * s * (kVoices - 1);
constexpr double rowY(int i) {
    return kContentH - 55 * s - (i - 1) * 150 * s;
}
constexpr double kRowX = 355 * s;

// kiraru-ctl on `dir`; its JSON answer.
rapidjson::Document ctlJson(const std::string& dir, std::vector<std::string> args) {
    const auto run = kiraru::test::runCtl(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    rapidjson::Document d;
    d.Parse(run.out.c_str());
    return d;
}

// A data folder with the voice list imported, level and EXP set, and some lines heard.
void prepare(const std::string& dir, int level, int exp, const std::vector<int>& heard = {}) {
    ctlJson(dir, {"import-voices"});
    ctlJson(dir, {"set", "lv_001", std::to_string(level), "--type", "int"});
    ctlJson(dir, {"set", "exp_001", std::to_string(exp), "--type", "int"});
    for (int id : heard) {
        ctlJson(dir, {"set", "kiraru_" + std::to_string(id) + "_usr_voice_status", "3", "--type",
                      "int"});
    }
}

// What kiraru-ctl says of every voice, read on a copy of the folder (its rules write too).
rapidjson::Document ctlVoices(const std::string& dir, const std::string& copy) {
    std::filesystem::copy(dir, copy, std::filesystem::copy_options::recursive);
    return ctlJson(copy, {"voices"});
}

ScenarioRun runGallery(const std::string& dir, std::vector<std::string> lines,
                       const char* first = "voice") {
    lines.insert(lines.begin(), {"size 320 568", "clock 1798185600", "wait 0.3"});
    return runScenario(dir, lines, {"--first-screen", first, "--seed", "5"});
}

// Window pixel of a design point (the window is half the design size, y downward).
std::string at(double x, double y) {
    return std::to_string(x / 2) + " " + std::to_string((H - y) / 2);
}

// A tap on one of the home screen's buttons, wherever that screen puts it.
std::string homeButton(const char* image) {
    TempDir dir;
    ctlJson(dir.path.string(), {"import-voices"});
    auto run = runGallery(dir.path.string(), {"dump"}, "home");
    const Value* b = run.allOk() ? findNode(run.answers[3]["scene"], "image", image) : nullptr;
    EXPECT_NE(b, nullptr) << run.tool.err;
    if (!b) return "tap 0 0";
    const auto& box = (*b)["bbox"];
    return "tap " + at(box[0].GetDouble() + box[2].GetDouble() / 2,
                       box[1].GetDouble() + box[3].GetDouble() / 2);
}

// Where row i's speaker is on screen with the list's container at offset `offset`.
std::string speaker(int i, double offset = -(kContentH - kViewH)) {
    return at(kListX + kRowX + 300 * s, kListY + offset + rowY(i));
}

const Value& layer(const Value& dump) {
    return dump["scene"]["children"][0];
}
const Value* list(const Value& dump) {
    return findNode(dump["scene"], "type", "ScrollView");
}
double px(const Value& n, int k) {
    return n["position"][k].GetDouble();
}

// One row of the list as the dump shows it.
struct Row {
    std::string text;
    bool lock = false;
    std::string speaker;
    bool enabled = false;
    int parts = 0;
    // The lock state the row shows: 3 plays, 2 has no lock, 0 hides its text.
    int status(int id) const {
        if (enabled) return 3;
        if (!lock) return 2;
        return text == "ぼいす " + std::to_string(id) ? 0 : 1;
    }
};

// Rows by id, every part checked against the row's place.
std::map<int, Row> rows(const Value& dump) {
    std::map<int, Row> out;
    const Value& container = (*list(dump))["children"][0];
    auto rowAt = [](double y) {
        const int i = static_cast<int>(std::lround((rowY(1) - y) / (150 * s))) + 1;
        EXPECT_NEAR(y, rowY(i), 0.1);  // the dump prints six digits
        return i;
    };
    for (const auto& c : container["children"].GetArray()) {
        EXPECT_EQ(c["tag"].GetInt(), 101);
        const std::string type = c["type"].GetString();
        if (type == "Menu") {
            EXPECT_EQ(c["z"].GetInt(), 150);
            EXPECT_EQ(c["opacity"].GetInt(), 125);
            for (const auto& item : c["children"].GetArray()) {
                Row& r = out[rowAt(px(item, 1))];
                EXPECT_EQ(item["tag"].GetInt(), rowAt(px(item, 1)));
                EXPECT_NEAR(px(item, 0), kRowX + 300 * s, 0.01);
                r.speaker = item["image"].GetString();
                r.enabled = item["enabled"].GetBool();
                ++r.parts;
            }
            continue;
        }
        Row& r = out[rowAt(px(c, 1))];
        ++r.parts;
        if (type == "Label") {
            EXPECT_NEAR(px(c, 0), kRowX - 260 * s, 0.01);
            EXPECT_EQ(c["z"].GetInt(), 200);
            r.text = c["text"].GetString();
        } else if (std::string(c["image"].GetString()) == "img/9006_lock.png") {
            EXPECT_NEAR(px(c, 0), kRowX - 300 * s, 0.01);
            r.lock = true;
        } else {
            EXPECT_STREQ(c["image"].GetString(), "img/100_button.png");
            EXPECT_NEAR(px(c, 0), kRowX, 0.01);
            EXPECT_EQ(c["opacity"].GetInt(), 30);
        }
    }
    return out;
}

// The Part's cut: over 35 bytes, the first 36 (whole characters) and "…".
std::string shown(const std::string& line) {
    if (line.size() <= 35) return line;
    size_t cut = 36;
    while ((static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return line.substr(0, cut) + "…";
}

const Value* labelWithText(const Value& dump, const std::string& prefix) {
    for (const auto& c : layer(dump)["children"].GetArray()) {
        if (c.HasMember("text") && std::string(c["text"].GetString()).rfind(prefix, 0) == 0)
            return &c;
    }
    return nullptr;
}

std::vector<std::string> voicePlays(const Value& answer) {
    std::vector<std::string> files;
    for (const auto& e : answer["sounds"].GetArray()) {
        if (std::string(e["channel"].GetString()) == "voice" &&
            std::string(e["action"].GetString()) == "play")
            files.push_back(e["file"].GetString());
    }
    return files;
}

}  // namespace

// Entered through the home screen's voice button after the level, EXP and heard lines were
// set; kiraru-ctl then reads a copy of the same folder.
TEST(VoiceGallery, RowsShowTheLockStateKiraruCtlReportsAtEachLevel) {
    struct Case {
        int level, exp;
        std::vector<int> heard;
    };
    const Case cases[] = {{1, 0, {}}, {5, 40, {3, 4}}, {30, 1700, {1, 150, 202}}};
    const std::string voiceButton = homeButton("img/sample_scene_btn_voice.png");
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        TempDir dir;
        const std::string data = (dir.path / "data").string();
        std::filesystem::create_directories(data);
        ctlJson(data, {"import-voices"});
        std::vector<std::string> lines = {"set lv_001 int " + std::to_string(c.level),
                                          "set exp_001 int " + std::to_string(c.exp)};
        for (int id : c.heard) {
            lines.push_back("set kiraru_" + std::to_string(id) + "_usr_voice_status int 3");
        }
        lines.insert(lines.end(), {voiceButton, "wait 0.4", "screen", "dump"});
        auto run = runGallery(data, lines, "home");
        ASSERT_TRUE(run.allOk() && run.tool.status == 0) << run.tool.out << run.tool.err;
        ASSERT_EQ(run.answers.size(), lines.size() + 3);
        EXPECT_STREQ(run.answers[run.answers.size() - 2]["screen"].GetString(), "Voice Scene");
        const Value& dump = run.answers.back();
        const auto expected = ctlVoices(data, (dir.path / "copy").string());
        ASSERT_TRUE(expected.IsArray());
        ASSERT_EQ(expected.Size(), static_cast<unsigned>(kVoices));

        const auto seen = rows(dump);
        ASSERT_EQ(seen.size(), static_cast<size_t>(kVoices));
        std::map<int, int> counts;
        for (const auto& v : expected.GetArray()) {
            const int id = v["id"].GetInt(), status = v["status"].GetInt();
            const Row& r = seen.at(id);
            EXPECT_EQ(r.status(id), status) << "voice " << id;
            EXPECT_EQ(r.parts, status < 2 ? 4 : 3) << "voice " << id;
            EXPECT_EQ(r.speaker, status == 3 ? "img/9005_speaker.png" : "img/9005_speaker_lock.png")
                << "voice " << id;
            if (status > 0) {
                EXPECT_EQ(r.text, shown(v["text"].GetString())) << "voice " << id;
            }
            ++counts[status];
        }
        // Every state occurs where the level allows it.
        if (c.level == 1) {
            EXPECT_GT(counts[1], 0);
        }
        if (c.level == 30) {
            EXPECT_EQ(counts[0] + counts[1], 0);
        }
        EXPECT_GT(counts[3], 0);

        // Level and the EXP the next level still needs: T(L) = (int)(L * L * 1.9).
        const int missing = static_cast<int>(c.level * c.level * 1.9) - c.exp;
        const Value* level = labelWithText(dump, "いまのなかよしレベル");
        const Value* next = labelWithText(dump, "つぎのレベルまで");
        ASSERT_TRUE(level && next);
        EXPECT_EQ(std::string((*level)["text"].GetString()),
                  "いまのなかよしレベル " + std::to_string(c.level));
        EXPECT_EQ(std::string((*next)["text"].GetString()),
                  "つぎのレベルまで　あと " + std::to_string(missing) + " まんぞく");
    }
}

TEST(VoiceGallery, NodesSitWhereTheLayoutPutsThem) {
    TempDir dir;
    prepare(dir.path.string(), 3, 10);
    auto run = runGallery(dir.path.string(), {"dump"});
    ASSERT_TRUE(run.allOk() && run.tool.status == 0) << run.tool.err;
    const Value& dump = run.answers[3];
    struct Place {
        const char* what;  // image or text
        double x, y;
        int z, tag;
    };
    const Place places[] = {
        {"img/1001_bg_board.png", W / 2, H / 2, 0, 101},
        {"img/1005_time_board.png", W / 2, H, 0, 102},
        {"ぼいす でーた", W / 2, H - 140 * s, 200, -1},
        {"img/1002_bg_board.png", W / 2, H / 2 + 120 * s, 100, -1},
        {"いまのなかよしレベル 3", W / 2, H / 2 - 580 * s, 200, -1},
        // Level 3 with EXP 10: (int)17.1 - 10.
        {"つぎのレベルまで　あと 7 まんぞく", W / 2, H / 2 - 680 * s, 200, -1},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        const Value* n = nullptr;
        for (const auto& c : layer(dump)["children"].GetArray()) {
            const bool hit =
                (c.HasMember("image") && p.what == std::string(c["image"].GetString())) ||
                (c.HasMember("text") && p.what == std::string(c["text"].GetString()));
            if (hit && !n) n = &c;
        }
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(px(*n, 0), p.x, 0.01);
        EXPECT_NEAR(px(*n, 1), p.y, 0.01);
        EXPECT_EQ((*n)["z"].GetInt(), p.z);
        if (p.tag != -1) {
            EXPECT_EQ((*n)["tag"].GetInt(), p.tag);
        }
    }
    // The top board hangs from the top edge; the level board is the second, faint one.
    const Value* top = findNode(dump["scene"], "image", "img/1005_time_board.png");
    EXPECT_NEAR((*top)["bbox"][1].GetDouble() + (*top)["bbox"][3].GetDouble(), H, 0.01);
    int boards = 0;
    for (const auto& c : layer(dump)["children"].GetArray()) {
        if (!c.HasMember("image") || std::string(c["image"].GetString()) != "img/1002_bg_board.png")
            continue;
        if (++boards == 2) {
            EXPECT_NEAR(px(c, 1), H / 2 - 640 * s, 0.01);
            EXPECT_EQ(c["z"].GetInt(), 101);
            EXPECT_EQ(c["opacity"].GetInt(), 80);
        }
    }
    EXPECT_EQ(boards, 2);
    // The list: corner at (W / 4.625, H / 3.1), 710 s x 1045 s, shown from its top.
    const Value& l = *list(dump);
    EXPECT_NEAR(px(l, 0), kListX, 0.01);
    EXPECT_NEAR(px(l, 1), kListY, 0.01);
    EXPECT_EQ(l["z"].GetInt(), 1000);
    EXPECT_NEAR(l["bbox"][2].GetDouble(), kListW, 0.01);
    EXPECT_NEAR(l["bbox"][3].GetDouble(), kViewH, 0.01);
    EXPECT_NEAR(px(l["children"][0], 1), -(kContentH - kViewH), 0.01);
    // Buttons: help and back, each in a menu at z 150.
    for (auto [image, x, y] : {std::tuple{"img/1007_help.png", W - 120 * s, H / 2 + 340},
                               std::tuple{"img/06_back.png", 120 * s, 120 * s}}) {
        const Value* b = findNode(dump["scene"], "image", image);
        ASSERT_NE(b, nullptr) << image;
        EXPECT_NEAR(px(*b, 0), x, 0.01) << image;
        EXPECT_NEAR(px(*b, 1), y, 0.01) << image;
    }
}

TEST(VoiceGallery, OnlyHeardLinesPlayAndAPlayingLineIsNotRestarted) {
    TempDir dir;
    prepare(dir.path.string(), 5, 0, {3, 4});
    auto run =
        runGallery(dir.path.string(),
                   {"sounds", "tap " + speaker(1), "sounds",  // status 2: nothing
                    "tap " + speaker(3), "sounds",            // heard: plays
                    "tap " + speaker(3), "sounds",            // still playing: nothing
                    "tap " + speaker(4), "sounds",            // another: plays
                    "tap " + speaker(6), "sounds",            // locked: nothing
                    "tap " + at(120 * s, 120 * s), "wait 0.3", "sounds", "screen"});  // 14-17
    ASSERT_TRUE(run.allOk() && run.tool.status == 0) << run.tool.out << run.tool.err;
    const auto& a = run.answers;
    EXPECT_TRUE(voicePlays(a[5]).empty());
    EXPECT_EQ(voicePlays(a[7]),
              std::vector<std::string>{"characters/kiraru/sounds/kiraru_003.mp3"});
    EXPECT_TRUE(voicePlays(a[9]).empty());
    EXPECT_EQ(voicePlays(a[11]),
              std::vector<std::string>{"characters/kiraru/sounds/kiraru_004.mp3"});
    EXPECT_TRUE(voicePlays(a[13]).empty());
    // Back stops the line that plays.
    bool stopped = false;
    for (const auto& e : a[16]["sounds"].GetArray()) {
        stopped |= std::string(e["channel"].GetString()) == "voice" &&
                   std::string(e["action"].GetString()) == "stop";
    }
    EXPECT_TRUE(stopped) << run.tool.out;
    EXPECT_STREQ(a[17]["screen"].GetString(), "Main Scene");
}

TEST(VoiceGallery, DragScrollsWithoutPlayingAndTheLastRowIsReachable) {
    TempDir dir;
    prepare(dir.path.string(), 30, 0, {1, 2, 201, 202});
    const double x = kListX + kRowX + 300 * s;
    const double y1 = kListY + kViewH - 55 * s;  // row 1's speaker
    std::vector<std::string> lines;
    // Answers are numbered after the three set-up lines runGallery puts first.
    auto mark = [&lines] { return lines.size() + 3; };
    // A slow drag of 200 points that starts on row 1's speaker (heard): it scrolls and plays
    // nothing; a second finger tapping row 2's speaker meanwhile plays nothing either.
    lines.push_back("down 0 " + at(x, y1));
    for (int k = 1; k <= 10; ++k) {
        lines.push_back("move 0 " + at(x, y1 + 20 * k));
        lines.push_back("wait 0.05");
        if (k == 5) {
            const std::string row2 = at(x, y1 - 150 * s + 100);
            lines.insert(lines.end(), {"down 1 " + row2, "up 1 " + row2});
        }
    }
    lines.insert(lines.end(), {"wait 0.2", "up 0 " + at(x, y1 + 200), "wait 0.5"});
    const size_t afterDrag = mark();
    lines.insert(lines.end(), {"dump", "sounds"});
    // Long drags up to the end of the list (each held still before it lets go: no fling).
    const double from = kListY + 20, to = H - 10;
    for (int d = 0; d < 22; ++d) {
        lines.push_back("down 0 " + at(x, from));
        for (int k = 1; k <= 4; ++k) {
            lines.push_back("move 0 " + at(x, from + (to - from) * k / 4));
            lines.push_back("wait 0.0167");
        }
        lines.insert(lines.end(), {"wait 0.15", "up 0 " + at(x, to)});
    }
    lines.push_back("wait 1");  // pulled past the end, it springs back
    const size_t atEnd = mark();
    lines.insert(lines.end(), {"dump", "sounds", "tap " + speaker(kVoices, 0), "sounds"});
    auto run = runGallery(dir.path.string(), lines);
    ASSERT_TRUE(run.allOk() && run.tool.status == 0) << run.tool.out << run.tool.err;
    const auto& a = run.answers;
    ASSERT_EQ(a.size(), mark());
    const double start = -(kContentH - kViewH);
    EXPECT_NEAR(px((*list(a[afterDrag]))["children"][0], 1), start + 200, 0.5);
    EXPECT_TRUE(voicePlays(a[afterDrag + 1]).empty()) << run.tool.out;

    // At the end: the container's top offset is 0 and row 202 lies inside the view.
    const double offset = px((*list(a[atEnd]))["children"][0], 1);
    EXPECT_NEAR(offset, 0, 0.5);
    const double last = kListY + offset + rowY(kVoices);
    EXPECT_GT(last - 55 * s, kListY);
    EXPECT_LT(last + 55 * s, kListY + kViewH);
    EXPECT_TRUE(voicePlays(a[atEnd + 1]).empty());
    EXPECT_EQ(voicePlays(a[atEnd + 3]),
              std::vector<std::string>{"characters/kiraru/sounds/kiraru_202.mp3"});
}
