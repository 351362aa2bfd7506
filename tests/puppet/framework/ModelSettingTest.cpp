/*
 * Reads model settings from JSON text and checks what the getters return for complete, partial and
 * unusable documents. One full sample feeds the detailed tests, while a parameterized suite runs
 * the same set of getters over documents that hold no usable settings. The common rule is that
 * loading still yields an object, and missing data shows up as empty strings, zero counts or
 * default fades. Callers tell an absent value from a default one through the exist methods.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "RuntimeFixture.h"
#include "puppet/framework/ModelSettingJson.h"

namespace puppet::framework {
namespace {

using test::RuntimeTest;

// Unlike an expression, a settings object comes back even for broken input, so the tests use the
// result without a null check.
std::unique_ptr<ModelSettingJson> parse(const std::string& text) {
    return std::unique_ptr<ModelSettingJson>(
        ModelSettingJson::fromBytes(text.data(), int(text.size())));
}

// The sample mixes in irregular entries on purpose: a parameter without "val", text where a number
// belongs, an empty sound, a motion without fades and groups out of alphabetical order. Several
// expectations below depend on these, so keep them when extending it.
const char* const FULL = R"({
  "name": "kiraru",
  "model": "kiraru.moc",
  "texture_dir": "kiraru.1024",
  "textures": ["t0.png", "t1.png"],
  "motions": {
    "tap_body": [{"file": "motions/b0.mtn", "sound": "se/b0.mp3", "fade_in": 200, "fade_out": 300}],
    "idle": [{"file": "motions/i0.mtn", "sound": ""}, {"file": "motions/i1.mtn"}]
  },
  "expressions": [{"name": "smile", "file": "exp/smile.json"}],
  "physics": "kiraru.physics.json",
  "pose": "kiraru.pose.json",
  "hit_areas": [{"name": "head", "id": "D_HEAD"}, {"name": "body", "id": "D_BODY"}],
  "init_param": [{"id": "PARAM_A", "val": 0.5}, {"id": "PARAM_B"}],
  "init_parts_visible": [{"id": "PARTS_ARM", "val": 0}, {"id": "PARTS_HAT", "val": "x"}],
  "layout": {"width": 2.5, "height": 3, "center_x": 0, "y": "high"}
})";

class ModelSettingTest : public RuntimeTest {};

TEST_F(ModelSettingTest, EveryGetterOfAFullFile) {
    auto s = parse(FULL);
    EXPECT_STREQ(s->getModelName(), "kiraru");
    EXPECT_STREQ(s->getModelFile(), "kiraru.moc");
    EXPECT_STREQ(s->getTextureDir(), "kiraru.1024");
    // The count is asserted, not just expected, so a wrong one ends the test before the indexed
    // getters run.
    ASSERT_EQ(s->getTextureNum(), 2);
    EXPECT_STREQ(s->getTextureFile(1), "t1.png");
    EXPECT_STREQ(s->getPhysicsFile(), "kiraru.physics.json");
    EXPECT_STREQ(s->getPoseFile(), "kiraru.pose.json");
    ASSERT_EQ(s->getExpressionNum(), 1);
    EXPECT_STREQ(s->getExpressionName(0), "smile");
    EXPECT_STREQ(s->getExpressionFile(0), "exp/smile.json");
    ASSERT_EQ(s->getHitAreasNum(), 2);
    EXPECT_STREQ(s->getHitAreaName(1), "body");
    EXPECT_STREQ(s->getHitAreaID(1), "D_BODY");
    ASSERT_EQ(s->getInitParamNum(), 2);
    EXPECT_STREQ(s->getInitParamID(0), "PARAM_A");
    EXPECT_FLOAT_EQ(s->getInitParamValue(0), 0.5f);
    EXPECT_FLOAT_EQ(s->getInitParamValue(1), 0);  // no "val"
    ASSERT_EQ(s->getInitPartsVisibleNum(), 2);
    EXPECT_STREQ(s->getInitPartsVisibleID(1), "PARTS_HAT");
    EXPECT_FLOAT_EQ(s->getInitPartsVisibleValue(0), 0);
    EXPECT_FLOAT_EQ(s->getInitPartsVisibleValue(1), 0);  // not a number

    // Groups in the file's order, not sorted.
    ASSERT_EQ(s->getMotionGroupNum(), 2);
    EXPECT_STREQ(s->getMotionGroupName(0), "tap_body");
    EXPECT_STREQ(s->getMotionGroupName(1), "idle");
    EXPECT_EQ(s->getMotionNum("idle"), 2);
    EXPECT_STREQ(s->getMotionFile("idle", 1), "motions/i1.mtn");
    EXPECT_STREQ(s->getMotionSound("tap_body", 0), "se/b0.mp3");
    EXPECT_EQ(s->getMotionFadeIn("tap_body", 0), 200);
    EXPECT_EQ(s->getMotionFadeOut("tap_body", 0), 300);
    // An empty sound reads as none; absent fades read 1000 ms.
    EXPECT_STREQ(s->getMotionSound("idle", 0), "");
    // Both idle motions return an empty sound name, so existMotionSound is what separates a key
    // that is present but empty from one that is missing.
    EXPECT_TRUE(s->existMotionSound("idle", 0));
    EXPECT_FALSE(s->existMotionSound("idle", 1));
    EXPECT_STREQ(s->getMotionSound("idle", 1), "");
    // The 1000 read next is a fallback and not a value from the file, which this check makes
    // visible.
    EXPECT_FALSE(s->existMotionFadeIn("idle", 1));
    EXPECT_EQ(s->getMotionFadeIn("idle", 1), 1000);
    EXPECT_EQ(s->getMotionFadeOut("idle", 1), 1000);
}

TEST_F(ModelSettingTest, AbsentGroupsReadAsEmptyWithoutChangingTheGroupList) {
    auto s = parse(FULL);
    EXPECT_TRUE(s->existMotionGroups());
    EXPECT_FALSE(s->existMotionGroup("tap_head"));
    // A zero count lets a loop over an unknown group end at once, and the direct getters still
    // return usable strings and fades.
    EXPECT_EQ(s->getMotionNum("tap_head"), 0);
    EXPECT_STREQ(s->getMotionFile("tap_head", 0), "");
    EXPECT_STREQ(s->getMotionSound("tap_head", 0), "");
    EXPECT_EQ(s->getMotionFadeIn("tap_head", 0), 1000);
    // Asking for a group the file lacks does not add it.
    EXPECT_EQ(s->getMotionGroupNum(), 2);
    EXPECT_STREQ(s->getMotionGroupName(1), "idle");
}

TEST_F(ModelSettingTest, LayoutCopiesEveryKeyAsANumber) {
    auto s = parse(FULL);
    // The map is filled beforehand to show merging: width 9 is replaced by 2.5, while x stays 7
    // because the file does not name it.
    std::map<std::string, float> layout{{"width", 9}, {"x", 7}};
    EXPECT_TRUE(s->getLayout(layout));
    std::map<std::string, float> expected{
        {"center_x", 0}, {"height", 3}, {"width", 2.5f}, {"x", 7}, {"y", 0}};
    EXPECT_EQ(layout, expected);  // overwrites, keeps what it does not name, text reads 0

    // An empty layout object and one of the wrong type both return false and add nothing to the
    // caller's map.
    std::map<std::string, float> none;
    EXPECT_FALSE(parse(R"({"layout": {}})")->getLayout(none));
    EXPECT_FALSE(parse(R"({"layout": 3})")->getLayout(none));
    EXPECT_TRUE(none.empty());
}

// Documents that name nothing: empty, absent, not JSON, broken JSON, another root kind.
class EmptySettingTest : public RuntimeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EmptySettingTest, ReadsEveryDefault) {
    auto s = parse(GetParam());
    EXPECT_STREQ(s->getModelName(), "");
    EXPECT_STREQ(s->getModelFile(), "");
    EXPECT_STREQ(s->getTextureDir(), "");
    EXPECT_EQ(s->getTextureNum(), 0);
    EXPECT_EQ(s->getInitParamNum(), 0);
    EXPECT_EQ(s->getInitPartsVisibleNum(), 0);
    EXPECT_EQ(s->getHitAreasNum(), 0);
    EXPECT_STREQ(s->getPhysicsFile(), "");
    EXPECT_STREQ(s->getPoseFile(), "");
    EXPECT_EQ(s->getExpressionNum(), 0);
    EXPECT_FALSE(s->existMotionGroups());
    EXPECT_EQ(s->getMotionGroupNum(), 0);
    // The group name is the exception among the text getters: out of range it gives null instead
    // of an empty string, so callers must check the count or the pointer.
    EXPECT_EQ(s->getMotionGroupName(0), nullptr);
    EXPECT_EQ(s->getMotionNum("idle"), 0);
    EXPECT_STREQ(s->getMotionFile("idle", 0), "");
    EXPECT_EQ(s->getMotionFadeOut("idle", 0), 1000);
    std::map<std::string, float> layout;
    EXPECT_FALSE(s->getLayout(layout));
}

// The fourth document breaks off after a complete "model" pair, and that pair must not survive: a
// parse error discards the whole text. The array and the string contain the word "model" too, but
// a root that is not an object has no keys to look up.
INSTANTIATE_TEST_SUITE_P(Documents, EmptySettingTest,
                         ::testing::Values("{}", "", " \n\t ", "{\"model\": \"a.moc\"",
                                           "[\"model\", \"a.moc\"]", "\"model\"", "12"));

// The constructor accepts a missing document directly, and the byte loader accepts a null pointer
// with length 0; both objects then answer like an empty file.
TEST_F(ModelSettingTest, NullDocumentAndNullBytesReadAsEmpty) {
    ModelSettingJson nothing(nullptr);
    EXPECT_STREQ(nothing.getModelFile(), "");
    EXPECT_EQ(nothing.getMotionGroupNum(), 0);
    std::unique_ptr<ModelSettingJson> fromNull(ModelSettingJson::fromBytes(nullptr, 0));
    EXPECT_EQ(fromNull->getTextureNum(), 0);
}

}  // namespace
}  // namespace puppet::framework
