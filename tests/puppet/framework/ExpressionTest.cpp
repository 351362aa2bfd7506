/*
 * Parses expression JSON and checks both the entries it yields and their effect on a live model.
 * The parameterized suite pins how an entry's value is combined with its default at load time. The
 * last test then follows a motion through the manager on a model with three parameters. Time comes
 * from the settable user clock, so fade weights are exact and the clock has to be set before each
 * update.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RuntimeFixture.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/util/UtSystem.h"
#include "puppet/framework/ExpressionMotion.h"
#include "puppet/framework/MotionManager.h"

namespace puppet::framework {
namespace {

using test::RuntimeTest;

// The byte count is passed along with the pointer, so the text needs no terminator. A failed load
// returns null, which becomes an empty pointer that tests can check as a boolean.
std::unique_ptr<ExpressionMotion> parse(const std::string& text) {
    return std::unique_ptr<ExpressionMotion>(
        ExpressionMotion::loadJson(text.data(), int(text.size())));
}

// One object for the "params" array, with the calculation kind and the value expected after
// loading. That value can differ from the "val" in the text.
struct EntryCase {
    const char* json;
    int calcType;
    float value;
};

class ExpressionEntryTest : public RuntimeTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ExpressionEntryTest, StoresTheValueCombinedWithItsDefault) {
    auto e = parse(std::string("{\"params\": [") + GetParam().json + "]}");
    ASSERT_TRUE(e);
    ASSERT_EQ(e->getParams().size(), 1u);
    const ExpressionMotion::ExpressionParam& p = e->getParams()[0];
    EXPECT_EQ(p.paramId, "P");
    EXPECT_EQ(p.calcType, GetParam().calcType);
    EXPECT_FLOAT_EQ(p.paramValue, GetParam().value);
}

// The default is folded in at load: add stores 3 - 1 = 2 and mult stores 2 / 4 = 0.5. A mult
// default of 0 leaves 0.5 undivided, and set ignores its default. An unknown or non-text "calc"
// falls back to add, so "divide" with 2 and 1 stores 2 - 1 = 1.
INSTANTIATE_TEST_SUITE_P(
    Entries, ExpressionEntryTest,
    ::testing::Values(
        EntryCase{R"({"id": "P", "val": 1})", ExpressionMotion::TYPE_ADD, 1.0f},
        EntryCase{R"({"id": "P", "val": 3, "calc": "add", "def": 1})", ExpressionMotion::TYPE_ADD,
                  2.0f},
        EntryCase{R"({"id": "P"})", ExpressionMotion::TYPE_ADD, 0.0f},
        EntryCase{R"({"id": "P", "val": 2, "calc": "mult"})", ExpressionMotion::TYPE_MULT, 2.0f},
        EntryCase{R"({"id": "P", "val": 2, "calc": "mult", "def": 4})", ExpressionMotion::TYPE_MULT,
                  0.5f},
        EntryCase{R"({"id": "P", "val": 0.5, "calc": "mult", "def": 0})",
                  ExpressionMotion::TYPE_MULT, 0.5f},
        EntryCase{R"({"id": "P", "val": 7, "calc": "set", "def": 3})", ExpressionMotion::TYPE_SET,
                  7.0f},
        EntryCase{R"({"id": "P", "val": 2, "calc": "divide", "def": 1})",
                  ExpressionMotion::TYPE_ADD, 1.0f},
        EntryCase{R"({"id": "P", "val": 2, "calc": 3})", ExpressionMotion::TYPE_ADD, 2.0f}));

class ExpressionTest : public RuntimeTest {};

// A fade_out of 0 must stay 0 and not be taken for an absent key, which would read 1000. The
// duration of -1 goes with an expression that has no end of its own.
TEST_F(ExpressionTest, FadesDefaultTo1000AndEntriesKeepTheirOrder) {
    auto defaults = parse(R"({"params": []})");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->getFadeIn(), 1000);
    EXPECT_EQ(defaults->getFadeOut(), 1000);
    EXPECT_EQ(defaults->getDurationMSec(), -1);

    auto e = parse(R"({"fade_in": 250, "fade_out": 0,
                       "params": [{"id": "B", "val": 1}, {"id": "A", "val": 2, "calc": "set"}]})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getFadeIn(), 250);
    EXPECT_EQ(e->getFadeOut(), 0);
    ASSERT_EQ(e->getParams().size(), 2u);
    EXPECT_EQ(e->getParams()[0].paramId, "B");
    EXPECT_EQ(e->getParams()[1].paramId, "A");
}

// The last text is complete JSON but holds a unicode escape, which this parser rejects as a whole
// document.
TEST_F(ExpressionTest, BytesThatAreNotJsonGiveNoExpression) {
    for (const char* text :
         {"", "   ", "{\"params\": [", "{\"params\": [{\"id\": \"\\u0041\"}]}"}) {
        EXPECT_FALSE(parse(text)) << text;
    }
    EXPECT_EQ(ExpressionMotion::loadJson(nullptr, 0), nullptr);
}

TEST_F(ExpressionTest, AppliesAddMultAndSetWithTheFadeWeight) {
    auto* model = new APuppetModel();
    model->getModelImpl();
    model->init();
    ModelContext& context = *model->getModelContext();
    for (const char* id : {"ADD", "MULT", "SET"}) {
        context.addFloatParam(ParamID::getID(id), 8, -30, 30);
    }
    // Half way through a 1000 ms fade-in the sine easing weighs 0.5 (nearly).
    std::string text = R"({"fade_in": 1000, "fade_out": 1000, "params": [
        {"id": "ADD", "val": 4}, {"id": "MULT", "val": 0.5, "calc": "mult"},
        {"id": "SET", "val": 10, "calc": "set"}, {"id": "SET", "val": 30, "def": 10}]})";
    ExpressionMotion* e = ExpressionMotion::loadJson(text.data(), int(text.size()));
    ASSERT_TRUE(e);
    MotionManager manager;
    // Passing true leaves the expression to the manager, so this test keeps a raw pointer and does
    // not delete it.
    manager.startMotionPrio(e, true, MotionManager::PRIORITY_NORMAL);
    // The first update fixes the start of the fade at 5000, which puts 5500 exactly 500 ms into
    // it.
    UtSystem::setUserTimeMSec(5000);
    manager.updateParam(model);  // weight 0 at the start of the fade
    EXPECT_FLOAT_EQ(model->getParamFloat("ADD"), 8);
    // An update blends into the current values, so all three go back to 8 to give the formulas
    // below a known base.
    for (const char* id : {"ADD", "MULT", "SET"}) model->setParamFloat(id, 8);
    UtSystem::setUserTimeMSec(5500);
    manager.updateParam(model);
    // With this weight ADD comes to about 10, MULT to about 6 and SET to about 9 + 10 = 19.
    float w = 0.4999768f;
    EXPECT_NEAR(model->getParamFloat("ADD"), 8 + 4 * w, 1e-5);
    EXPECT_NEAR(model->getParamFloat("MULT"), 8 * (1 + (0.5f - 1) * w), 1e-5);
    // SET blends toward 10, then the second entry adds 20 on top.
    EXPECT_NEAR(model->getParamFloat("SET"), (1 - w) * 8 + w * 10 + 20 * w, 1e-4);
    // Endless: still playing long after.
    UtSystem::setUserTimeMSec(60000);
    manager.updateParam(model);
    EXPECT_FALSE(manager.isFinished());
    manager.stopAllMotions();
    // The user clock is shared by the whole process and would otherwise stay at 60000 for later
    // tests.
    UtSystem::resetUserTimeMSec();
    delete model;
}

}  // namespace
}  // namespace puppet::framework
