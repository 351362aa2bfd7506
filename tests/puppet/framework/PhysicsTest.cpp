/*
 * Loads pendulum physics from JSON and checks both the parsed setup and the motion it produces.
 * The early tests look at counts, setup values and the log messages for unknown kinds. The later
 * ones step the user clock frame by frame, change a source parameter and read the target parameter
 * that the pendulum drives. The last test runs the whole chain from a settings file through a
 * preview model, so motion and physics work together there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "FrameworkTestSupport.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/physics/PhysicsHair.h"
#include "puppet/core/util/UtDebug.h"
#include "puppet/desktop/PreviewModel.h"
#include "puppet/framework/Physics.h"

namespace puppet::framework {
namespace {

class PhysicsTest : public test::FrameworkTest {
  protected:
    // Text that cannot be parsed gives an empty pointer, whereas valid JSON without pendulums
    // gives an object with a count of 0.
    static std::unique_ptr<Physics> parse(const std::string& text) {
        return std::unique_ptr<Physics>(Physics::load(text.data(), int(text.size())));
    }
};

TEST_F(PhysicsTest, ReadsEveryPendulumWithItsSetupSourcesAndTargets) {
    // The second entry has an empty setup and neither sources nor targets. It still counts as a
    // pendulum, with a rest length of 0.
    auto physics = parse(R"({"physics_hair": [
      {"setup": {"length": 0.4, "regist": 0.6, "mass": 0.2},
       "src": [{"id": "PARAM_X", "ptype": "x", "scale": 0.1, "weight": 0.5}],
       "targets": [{"id": "PARAM_HAIR", "ptype": "angle", "scale": 1, "weight": 1}]},
      {"setup": {}}]})");
    ASSERT_TRUE(physics);
    ASSERT_EQ(physics->getPendulumCount(), 2);
    PhysicsHair* hair = physics->getPendulum(0);
    EXPECT_FLOAT_EQ(hair->getRestLength(), 0.4f);
    EXPECT_FLOAT_EQ(hair->getAirResistance(), 0.6f);
    EXPECT_FLOAT_EQ(hair->getPhysicsPoint2().mass, 0.2f);
    EXPECT_FLOAT_EQ(physics->getPendulum(1)->getRestLength(), 0);

    for (const char* text : {"", "{\"physics_hair\": [", ","}) EXPECT_FALSE(parse(text)) << text;
    auto none = parse("{}");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->getPendulumCount(), 0);
}

// The error is a fragment searched for in the captured log, so the surrounding banner text may
// vary.
struct KindCase {
    const char* srcType;
    const char* targetType;
    const char* error;  // null: none
};

class PhysicsKindTest : public PhysicsTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(PhysicsKindTest, UnknownKindsAreLoggedAndReadAsTheFirstKind) {
    const KindCase& c = GetParam();
    std::string text =
        std::string(
            R"({"physics_hair": [{"setup": {"length": 1}, "src": [{"id": "S", "ptype": ")") +
        c.srcType + R"(", "scale": 1, "weight": 1}], "targets": [{"id": "T", "ptype": ")" +
        c.targetType + R"(", "scale": 1, "weight": 1}]}]})";
    // The counter is shared across the process and may already be above zero, so the checks
    // compare against this starting value.
    int errors = UtDebug::getErrorCount();
    // The report goes to the log's sink, banner and message alike.
    std::string out;
    // A lambda without captures converts to a plain function pointer, so the string to fill
    // travels through the context argument.
    const UtDebug::SinkBinding previous = UtDebug::setSink(
        [](const char* line, void* sink) { *static_cast<std::string*>(sink) += line; }, &out);
    auto physics = parse(text);
    // The previous sink is restored before the first assertion. A failing ASSERT returns at once,
    // and the log would then keep a pointer to the destroyed local string.
    UtDebug::setSink(previous.sink, previous.context);
    ASSERT_TRUE(physics);
    EXPECT_EQ(physics->getPendulumCount(), 1);  // loading goes on
    if (c.error) {
        EXPECT_EQ(UtDebug::getErrorCount(), errors + 1);
        EXPECT_NE(out.find(c.error), std::string::npos) << out;
    } else {
        EXPECT_EQ(UtDebug::getErrorCount(), errors);
    }
}

// Each failing case has a single bad kind, which makes the expected increase exactly one. Kinds
// are case-sensitive: "X" is as unknown as "z".
INSTANTIATE_TEST_SUITE_P(
    Kinds, PhysicsKindTest,
    ::testing::Values(KindCase{"x", "angle", nullptr}, KindCase{"y", "angle_v", nullptr},
                      KindCase{"angle", "angle", nullptr},
                      KindCase{"z", "angle", "Invalid parameter:PhysicsHair.Src"},
                      KindCase{"X", "angle", "Invalid parameter:PhysicsHair.Src"},
                      KindCase{"x", "velocity", "Invalid parameter:PhysicsHair.Target"}));

// The source "z" moves the root along x as "x" does: both pendulums swing alike.
TEST_F(PhysicsTest, AnUnknownSourceKindDrivesXLikeX) {
    auto physics = parse(R"({"physics_hair": [
      {"setup": {"length": 0.3, "regist": 0.5, "mass": 0.1},
       "src": [{"id": "PARAM_X", "ptype": "x", "scale": 0.1, "weight": 1}],
       "targets": [{"id": "OUT_X", "ptype": "angle", "scale": 1, "weight": 1}]},
      {"setup": {"length": 0.3, "regist": 0.5, "mass": 0.1},
       "src": [{"id": "PARAM_X", "ptype": "z", "scale": 0.1, "weight": 1}],
       "targets": [{"id": "OUT_Z", "ptype": "angle", "scale": 1, "weight": 1}]}]})");
    auto* model = new APuppetModel();
    model->getModelImpl();
    model->init();
    // Two frames with the source at 0 come before the jump to 5, so the swing starts from rest.
    // The clock has to advance before each update, because the pendulum moves by elapsed time.
    for (int frame = 1; frame <= 10; ++frame) {
        UtSystem::setUserTimeMSec(test::START_MSEC + 33 * frame);
        model->setParamFloat("PARAM_X", frame > 2 ? 5.0f : 0.0f);
        physics->updateParam(model);
    }
    // Without this check the comparison below would also pass if neither pendulum had moved.
    EXPECT_NE(model->getParamFloat("OUT_X"), 0);
    EXPECT_FLOAT_EQ(model->getParamFloat("OUT_Z"), model->getParamFloat("OUT_X"));
    delete model;
}

// Settings → model, motion and physics files: the motion jumps the source parameter at frame 10;
// the pendulum lags behind, swings back past its rest and settles.
TEST_F(PhysicsTest, APendulumSwingsFromAMovingSourceNamedInASettingsFile) {
    writeModel("m.moc");
    // Builds 90 values, one per frame: indexes 0 to 9 are 0 and 10 to 89 are 10, the upper limit
    // of PARAM_X in the test character.
    std::string values = "0";
    for (int i = 1; i < 90; ++i) values += i < 10 ? ",0" : ",10";
    write("idle.mtn", "$fadein=0\n$fadeout=0\nPARAM_X=" + values + "\n");
    write("m.physics.json", R"({"physics_hair": [{
        "setup": {"length": 0.3, "regist": 0.5, "mass": 0.1},
        "src": [{"id": "PARAM_X", "ptype": "x", "scale": 0.01, "weight": 1}],
        "targets": [{"id": "PARAM_HAIR", "ptype": "angle", "scale": 1, "weight": 1}]}]})");
    // The settings name their files without a folder, so all of them are written to the same
    // scratch folder, and before load runs.
    std::string settings = write("m.model.json", R"({"model": "m.moc",
        "physics": "m.physics.json", "motions": {"idle": [{"file": "idle.mtn"}]}})");

    desktop::PreviewModel model;
    ASSERT_TRUE(model.load(settings));
    ASSERT_TRUE(model.getPhysics());
    ASSERT_TRUE(model.playGroupMotion("idle", 0));
    float before = 0, peak = 0, after = 0;
    bool crossed = false;
    for (int frame = 0; frame < 90; ++frame) {
        // Multiplying before dividing keeps rounding from adding up: frames 1, 2 and 3 land at 33,
        // 66 and 100 ms, while a fixed step of 33 would reach 99.
        UtSystem::setUserTimeMSec(test::START_MSEC + frame * 1000 / 30);
        model.update(test::START_MSEC);
        float hair = model.getRuntimeModel()->getParamFloat("PARAM_HAIR");
        if (frame < 10) before = std::fmax(before, std::fabs(hair));
        // The peak keeps its sign and starts at 0, so only a swing to the negative side moves it.
        // The window of frames 10 to 29 covers the first swing after the jump.
        if (frame >= 10 && frame < 30) peak = std::fmin(peak, hair);
        if (frame >= 10 && hair > 0) crossed = true;
        after = hair;
    }
    EXPECT_LT(before, 1e-4);  // at rest while the source stands still
    EXPECT_LT(peak, -5);      // the root moved right: the tip trails to the left
    EXPECT_TRUE(crossed);     // and swings back past its rest
    // The last frame's angle must be under half the peak in size: after a peak of -8 it has to lie
    // within 4 of zero.
    EXPECT_LT(std::fabs(after), std::fabs(peak) / 2);  // settling
}

}  // namespace
}  // namespace puppet::framework
