/*
 * Loads a pose from JSON, applies it to a real model at chosen times and checks how the parts of
 * each group trade opacity. A test requests a part through its VISIBLE parameter, calls
 * updateParam, then reads the opacity the pose computed. The first update sets the starting state,
 * so the fading tests make it before changing anything, and later updates advance by the
 * difference between the times passed in.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/framework/Pose.h"

namespace puppet::framework {
namespace {

class PoseTest : public test::FrameworkTest {
  protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        std::vector<uint8_t> bytes = test::mocFromText(test::characterText());
        model = new APuppetModel();
        // A failure here skips the test body but still runs TearDown, which deletes the model.
        ASSERT_EQ(APuppetModel::loadModel_exe(model, bytes.data(), int(bytes.size())), 0);
    }
    void TearDown() override {
        delete model;
        FrameworkTest::TearDown();
    }
    static std::unique_ptr<Pose> parse(const std::string& text) {
        // The caller owns the result, which is null when the text is refused.
        return std::unique_ptr<Pose>(Pose::load(text.data(), int(text.size())));
    }
    float opacity(const char* part) { return model->getPartsOpacity(part); }
    float visible(const char* part) {
        // Visibility is the request and opacity the outcome: the former is an ordinary parameter
        // named after the part, the latter a property of the part itself.
        return model->getParamFloat(("VISIBLE:" + std::string(part)).c_str());
    }
    void show(const char* part, float v) {
        model->setParamFloat(("VISIBLE:" + std::string(part)).c_str(), v);
    }

    APuppetModel* model = nullptr;
};

const char* const TWO_GROUPS = R"({"parts_visible": [
  {"group": [{"id": "PART_A1"}, {"id": "PART_A2", "link": ["PART_LINK"]}]},
  {"group": [{"id": "PART_B1"}, {"id": "PART_B2"}]}]})";

TEST_F(PoseTest, LoadsGroupsInFileOrderWithTheirLinks) {
    auto pose = parse(TWO_GROUPS);
    ASSERT_TRUE(pose);
    // The parts form one flat list, A1, A2, B1, B2, and the sizes cut it into groups: the second
    // group starts at index 2.
    EXPECT_EQ(pose->getGroupSizes(), (std::vector<int>{2, 2}));
    ASSERT_EQ(pose->getParts().size(), 4u);
    EXPECT_EQ(pose->getParts()[1].partId, "PART_A2");
    ASSERT_EQ(pose->getParts()[1].linkedParts.size(), 1u);
    EXPECT_EQ(pose->getParts()[1].linkedParts[0].partId, "PART_LINK");
    EXPECT_TRUE(pose->getParts()[0].linkedParts.empty());

    for (const char* text : {"", "{\"parts_visible\": [", ","}) {
        EXPECT_FALSE(parse(text)) << text;
    }
    auto empty = parse("{}");
    ASSERT_TRUE(empty);
    empty->updateParam(model, test::START_MSEC);  // nothing to do, nothing breaks
}

TEST_F(PoseTest, FirstUpdateShowsTheFirstPartOfEveryGroup) {
    auto pose = parse(TWO_GROUPS);
    pose->updateParam(model, test::START_MSEC);
    EXPECT_EQ(opacity("PART_A1"), 1);
    EXPECT_EQ(opacity("PART_A2"), 0);
    EXPECT_EQ(opacity("PART_B1"), 1);
    EXPECT_EQ(opacity("PART_B2"), 0);
    EXPECT_EQ(visible("PART_A1"), 1);
    EXPECT_EQ(visible("PART_A2"), 0);
    EXPECT_EQ(visible("PART_LINK"), 1);  // a linked part's own parameter is set to 1
    EXPECT_EQ(opacity("PART_LINK"), 0);  // and it follows A2
    // After an update an entry holds its part's index in the model, or -1 if the model has no such
    // part.
    EXPECT_EQ(pose->getParts()[2].partIndex, 2);
}

TEST_F(PoseTest, SwitchingAGroupFadesOverFramesUnderTheCeiling) {
    auto pose = parse(TWO_GROUPS);
    long long now = test::START_MSEC;
    pose->updateParam(model, now);
    // The first update left A1 at 1, so both parameters must change; with A1 still set, it would
    // win as the first of its group.
    show("PART_A1", 0);
    show("PART_A2", 1);
    // Each frame of 0.25 s: the new part gains 2·dt; the old one is capped so that
    // (1 − ceiling)·(1 − visible) ≤ 0.15: at 0.5 the ceiling is 1 − 0.15/0.5 = 0.7.
    struct Frame {
        float a2, a1;
    };
    // The second frame brings A2 to 0.5 + 2 · 0.25 = 1 and A1 to 0; the third shows that both then
    // hold.
    for (Frame f : {Frame{0.5f, 0.7f}, Frame{1.0f, 0.0f}, Frame{1.0f, 0.0f}}) {
        now += 250;
        pose->updateParam(model, now);
        EXPECT_FLOAT_EQ(opacity("PART_A2"), f.a2);
        EXPECT_FLOAT_EQ(opacity("PART_A1"), f.a1);
        EXPECT_FLOAT_EQ(opacity("PART_LINK"), f.a2);
        EXPECT_EQ(opacity("PART_B1"), 1);  // the other group stays
    }
}

TEST_F(PoseTest, SmallStepsKeepTheOldPartAtItsLowestCeiling) {
    auto pose = parse(TWO_GROUPS);
    long long now = test::START_MSEC;
    pose->updateParam(model, now);
    show("PART_A1", 0);
    show("PART_A2", 1);
    // visible 0.2 → ceiling 1 − 0.15/0.8; 0.4 → 1 − 0.15/0.6; 0.6 → 1 − 0.15/0.4.
    for (float expected : {0.8125f, 0.75f, 0.625f}) {
        now += 100;
        pose->updateParam(model, now);
        EXPECT_FLOAT_EQ(opacity("PART_A1"), expected);
    }
    // With two parts set the group's first one wins and the other is capped.
    show("PART_A1", 1);
    now += 100;
    pose->updateParam(model, now);
    // A1 climbs from where the fade had left it, 0.625, and does not restart from 0.
    EXPECT_FLOAT_EQ(opacity("PART_A1"), 0.625f + 0.2f);
    // Here the old part is the plain complement, 0.175. The ceiling does not bind, since (1 −
    // 0.175) · (1 − 0.825) is about 0.144, under 0.15.
    EXPECT_FLOAT_EQ(opacity("PART_A2"), 1 - (0.625f + 0.2f));
}

TEST_F(PoseTest, WithNothingVisibleOnlyTheFirstGroupShowsItsFirstPart) {
    auto pose = parse(TWO_GROUPS);
    pose->updateParam(model, test::START_MSEC);
    for (const char* p : {"PART_A1", "PART_A2", "PART_B1", "PART_B2"}) show(p, 0);
    // B1 drops from 1 to 0 within this one 100 ms step, without a fade.
    pose->updateParam(model, test::START_MSEC + 100);
    EXPECT_EQ(opacity("PART_A1"), 1);
    EXPECT_EQ(opacity("PART_A2"), 0);
    // The fallback is the pose's first entry, which no later group holds.
    EXPECT_EQ(opacity("PART_B1"), 0);
    EXPECT_EQ(opacity("PART_B2"), 0);
}

TEST_F(PoseTest, APartTheModelLacksIsSkippedButKeepsItsParameter) {
    auto pose = parse(R"({"parts_visible": [
        {"group": [{"id": "PART_GHOST", "link": ["PART_A1"]}, {"id": "PART_B1"}]}]})");
    pose->updateParam(model, test::START_MSEC);
    EXPECT_EQ(pose->getParts()[0].partIndex, -1);
    EXPECT_EQ(visible("PART_GHOST"), 1);
    EXPECT_EQ(opacity("PART_A1"), 1);  // not linked to a part that does not exist
    // The ghost is the visible one; B1 yields to it.
    pose->updateParam(model, test::START_MSEC + 100);
    EXPECT_FLOAT_EQ(opacity("PART_B1"), 0.0f);
}

}  // namespace
}  // namespace puppet::framework
