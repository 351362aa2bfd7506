// The help panel as the alarm editor opens it: the picture of each page, the slide, the dimming,
// the close button that waits for the panel to rest, and the screen beneath kept out of reach.

#include <gtest/gtest.h>

#include "scenes/alarm/ScreenScript.h"
#include "support/TempDir.h"

using namespace screentest;
using kiraru::test::TempDir;

namespace {

const float s = kW / 1242;
const std::string kHelp = tap(kW - 120 * s, kH / 2 + 150);  // the editor's help button

// The panel: the layer holding the help picture.
const rapidjson::Value* panel(const rapidjson::Value& node, const std::string& picture) {
    if (node.HasMember("children")) {
        for (const auto& c : node["children"].GetArray()) {
            if (c.HasMember("image") && picture == c["image"].GetString()) return &node;
            if (const auto* hit = panel(c, picture)) return hit;
        }
    }
    return nullptr;
}

// The panel's y after n ticks of the slide from 1755 below: 255, 235, ... 15, then at rest.
float slidY(int n) {
    float y = -1755;
    for (int i = 0, speed = 255; i < n && speed > 0; ++i, speed -= 20)
        y += static_cast<float>(speed);
    return y;
}

}  // namespace

TEST(HelpPanel, EditorPagesShowTheirPicturesAndCloseOnlyOnceTheSlideRests) {
    struct Case {
        int page;
        int kind;
        const char* picture;
    } cases[] = {{0, 1, "img/help_img_alarm2_alarm.png"},
                 {1, 2, "img/help_img_alarm2_schedule.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        TempDir dir;
        ASSERT_EQ(ctl(dir.str(), {"import-voices"}).status, 0);
        ASSERT_EQ(
            ctl(dir.str(), {"set", "page_type", std::to_string(c.page), "--type", "int"}).status,
            0);
        ASSERT_EQ(ctl(dir.str(), {"set", "schedule_id", "1", "--type", "int"}).status, 0);
        // A gate left open by an earlier panel must not let this one close during its slide.
        ASSERT_EQ(ctl(dir.str(), {"set", "f_modal_button_enable", "true", "--type", "bool"}).status,
                  0);
        // Ten ticks in, the close button is on screen at the panel's y + H/2 - 430.
        const float closeAt10 = slidY(10) + kH / 2 - 430;
        ASSERT_GT(closeAt10, 0);
        auto run = runScreens(dir.str(), "alarm-editor",
                              {"wait 0.2",
                               "sounds",
                               kHelp,
                               "dump",
                               "wait 0.1667",
                               "dump",
                               tap(kW / 2, closeAt10),
                               tap(kW / 2 + 400 * s, 120 * s),
                               "wait 0.0167",
                               "dump",
                               "get f_modal_button_enable bool",
                               "get alarm_on bool",
                               "wait 0.0667",
                               "dump",
                               "get f_modal_button_enable bool",
                               "get modal_help_type int",
                               "sounds",
                               "screen",
                               tap(kW / 2, kH / 2 - 430),
                               "dump",
                               "get f_modal_button_enable bool"});
        ASSERT_EQ(run.answers.size(), 22u) << run.tool.err;
        ASSERT_TRUE(run.allOk()) << run.tool.out;

        const auto* start = panel(run.answers[4]["scene"], c.picture);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ((*start)["z"].GetInt(), 1100);
        EXPECT_DOUBLE_EQ((*start)["position"][1].GetDouble(), -1755);
        const auto* moving = panel(run.answers[6]["scene"], c.picture);
        ASSERT_NE(moving, nullptr);
        EXPECT_DOUBLE_EQ((*moving)["position"][1].GetDouble(), slidY(10));

        // The taps during the slide: the close button and, beneath the panel, "きめた！".
        const auto* still = panel(run.answers[10]["scene"], c.picture);
        ASSERT_NE(still, nullptr) << "closed during the slide";
        EXPECT_DOUBLE_EQ((*still)["position"][1].GetDouble(), slidY(11));
        EXPECT_FALSE(run.answers[11]["value"].GetBool());
        EXPECT_FALSE(run.answers[12]["value"].GetBool()) << "the editor saved under the panel";

        // At rest after thirteen moves (the fourteenth tick stops it), dimmed to 140.
        const auto* rest = panel(run.answers[14]["scene"], c.picture);
        ASSERT_NE(rest, nullptr);
        EXPECT_DOUBLE_EQ((*rest)["position"][1].GetDouble(), 0);
        int dimming = -1;
        for (const auto& child : (*rest)["children"].GetArray()) {
            if (child["tag"].GetInt() == 999) dimming = child["opacity"].GetInt();
        }
        EXPECT_EQ(dimming, 140);
        EXPECT_TRUE(run.answers[15]["value"].GetBool());
        EXPECT_EQ(run.answers[16]["value"].GetInt(), c.kind);
        bool pow = false;
        for (const auto& snd : run.answers[17]["sounds"].GetArray()) {
            pow |= std::string(snd["file"].GetString()) == "se/pow.mp3" &&
                   std::string(snd["channel"].GetString()) == "effect";
        }
        EXPECT_TRUE(pow);
        EXPECT_STREQ(run.answers[18]["screen"].GetString(), "Help Modal");

        // One tap closes it and shuts the gate.
        EXPECT_EQ(panel(run.answers[20]["scene"], c.picture), nullptr);
        EXPECT_FALSE(run.answers[21]["value"].GetBool());
    }
}
