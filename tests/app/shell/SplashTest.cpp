// The splash screen through the real app: what it reports and stores, the prompt's pulse and
// texts, the title call's choice, and when its button lets the user through.

#include <gtest/gtest.h>

#include <string>

#include "support/AppScenario.h"
#include "support/TempDir.h"

using kiraru::test::findNode;
using kiraru::test::runScenario;
using kiraru::test::TempDir;

namespace {

constexpr const char* kLoading = "ろーでぃんぐ……";
constexpr const char* kTapStart = "たっぷすたーと！";

// The prompt is the label at (w/2, h/2 - 370 r) with r = 640 / 1242.
const rapidjson::Value* prompt(const rapidjson::Value& dump) {
    const rapidjson::Value* layer = &dump["scene"]["children"][0];
    for (const auto& c : (*layer)["children"].GetArray()) {
        if (std::string(c["type"].GetString()) == "Label" && c["z"].GetInt() == 200 &&
            std::abs(c["position"][1].GetDouble() - (568 - 370 * 640.0 / 1242)) < 0.01)
            return &c;
    }
    return nullptr;
}

}  // namespace

TEST(Splash, ReportsLoadsThenOffersTheStart) {
    TempDir dir;
    auto run = runScenario(dir.path.string(),
                           {"clock 1798185600", "screen", "wait 0.0167", "dump", "wait 0.2", "dump",
                            "get chara_id int", "get csv_finish bool", "sounds", "get pre_idx int"},
                           {"--seed", "7"});
    ASSERT_EQ(run.tool.status, 0) << run.tool.err;
    ASSERT_EQ(run.answers.size(), 10u) << run.tool.out;
    ASSERT_TRUE(run.allOk()) << run.tool.out;
    EXPECT_STREQ(run.answers[1]["screen"].GetString(), "Splash Scene");

    // First frame: the import has not run (its tick is 0.1 s), the button is disabled.
    const auto* before = prompt(run.answers[3]);
    ASSERT_NE(before, nullptr);
    EXPECT_STREQ((*before)["text"].GetString(), kLoading);
    const auto* button = findNode(run.answers[3]["scene"], "image", "img/baseBga.png");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE((*button)["enabled"].GetBool());

    const auto* after = prompt(run.answers[5]);
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ((*after)["text"].GetString(), kTapStart);
    EXPECT_TRUE(
        (*findNode(run.answers[5]["scene"], "image", "img/baseBga.png"))["enabled"].GetBool());

    EXPECT_EQ(run.answers[6]["value"].GetInt(), 1);  // first run stores the default character
    EXPECT_TRUE(run.answers[7]["value"].GetBool());
    // The title call plays on the voice channel, and its index is stored.
    const auto& sounds = run.answers[8]["sounds"];
    ASSERT_EQ(sounds.Size(), 1u) << run.tool.out;
    const std::string file = sounds[0]["file"].GetString();
    EXPECT_EQ(std::string(sounds[0]["channel"].GetString()), "voice");
    EXPECT_FALSE(sounds[0]["loop"].GetBool());
    const int index = run.answers[9]["value"].GetInt();
    EXPECT_EQ(file, "characters/kiraru/sounds/titlecall_" + std::to_string(index + 1) + ".mp3");
}

TEST(Splash, PromptPulsesWithAPeriodOf102Ticks) {
    TempDir dir;
    // One prompt tick per frame: frame n shows 255 - 5 (n - 1) going down, 0 at frame 52, back
    // up to 255 at frame 103.
    auto run = runScenario(dir.path.string(), {"wait 0.0167", "dump", "wait 0.4333", "dump",
                                               "wait 0.4167", "dump", "wait 0.85", "dump"});
    ASSERT_EQ(run.answers.size(), 8u) << run.tool.out << run.tool.err;
    const int frames[4] = {1, 27, 52, 103};
    const int expected[4] = {255, 125, 0, 255};
    for (int i = 0; i < 4; ++i) {
        const auto* p = prompt(run.answers[2 * i + 1]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((*p)["opacity"].GetInt(), expected[i]) << "frame " << frames[i];
    }
}

TEST(Splash, TitleCallAvoidsThePreviousLaunchsIndex) {
    TempDir dir;
    int previous = 0;  // absent reads as 0
    for (int seed = 1; seed <= 6; ++seed) {
        auto run = runScenario(dir.path.string(), {"get pre_idx int"},
                               {"--seed", std::to_string(seed * 7919)});
        ASSERT_EQ(run.answers.size(), 1u) << run.tool.err;
        const int index = run.answers[0]["value"].GetInt();
        EXPECT_NE(index, previous) << "seed " << seed;
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 6);
        previous = index;
    }
}

TEST(Splash, TapBeforeTheImportStaysOnTheSplash) {
    TempDir dir;
    auto run = runScenario(dir.path.string(), {"tap 320 480", "wait 0.5", "screen"});
    ASSERT_EQ(run.answers.size(), 3u) << run.tool.err;
    EXPECT_STREQ(run.answers[2]["screen"].GetString(), "Splash Scene");
}
