// The scenario driver's `chara` answer.
#include "CharaFixture.h"
#include "character/CharaDebug.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"

namespace chara_test {
namespace {

using CharaDebugTest = CharaTest;

// No start() here, so no view has asked for the manager. TearDown releases the instance, which
// keeps one from an earlier test out of this one.
TEST_F(CharaDebugTest, WithoutAManagerEverythingIsEmpty) {
    EXPECT_EQ(charaStateJson(),
              R"({"ok":true,"model":null,"motion":null,"priority":0,"params":{},"parts":{}})");
    EXPECT_EQ(CharaManager::peekInstance(), nullptr);  // asking created nothing
}

TEST_F(CharaDebugTest, ReportsTheModelTheMotionAndEveryValueOfTheLastUpdate) {
    start(kSmallW, kSmallH);
    seconds(0.5);
    const std::string text = charaStateJson();
    // Parsing the answer back also proves it is well-formed JSON. root points into this tree, so
    // the delete has to stay last.
    puppet::Json* json = puppet::Json::parseFromBytes(text.data(), int(text.size()), 0);
    ASSERT_NE(json, nullptr) << text;
    puppet::Value& root = json->getRoot();
    EXPECT_TRUE(root["ok"].toBoolean());
    EXPECT_EQ(std::string(root["model"].toString().c_str()), "kiraru_01.model.json");
    EXPECT_EQ(std::string(root["motion"].toString().c_str()), model().getPlayingMotion());
    // rfind with position 0 is a prefix test: it can match at the start only.
    EXPECT_EQ(model().getPlayingMotion().rfind("characters/kiraru/motions/idle_", 0), 0u);
    EXPECT_EQ(root["priority"].toInt(), 1);
    puppet::ModelContext* ctx = model().getRuntimeModel()->getModelContext();
    // Equal counts mean no parameter is left out. The values are compared with a tolerance because
    // they went through decimal text.
    EXPECT_EQ(root["params"].getKeys().size(), ctx->getParamCount());
    EXPECT_NEAR(root["params"]["PARAM_BREATH"].toDouble(), param("PARAM_BREATH"), 1e-5);
    EXPECT_NEAR(root["params"]["PARAM_ANGLE_X"].toDouble(), param("PARAM_ANGLE_X"), 1e-4);
    EXPECT_EQ(root["parts"].getKeys().size(), ctx->getPartCount());
    EXPECT_DOUBLE_EQ(root["parts"]["PARTS_ARM_R_B"].toDouble(), 0);
    delete json;
}

}  // namespace
}  // namespace chara_test
