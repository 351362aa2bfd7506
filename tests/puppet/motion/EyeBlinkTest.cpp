// The runtime's eye blink: wait, close, hold, open, wait again.

#include <cstdlib>

#include "MotionTestSupport.h"
#include "puppet/core/motion/EyeBlinkMotion.h"

namespace puppet::test {
namespace {

using EyeBlinkTest = MotionTest;

TEST_F(EyeBlinkTest, BlinksThroughItsStatesAndWaitsAgain) {
    APuppetModel* model =
        makeModel({{"PARAM_EYE_L_OPEN", -1, 1, 0.3f}, {"PARAM_EYE_R_OPEN", -1, 1, 0.3f}});
    EyeBlinkMotion blink;
    srand48(7);
    const long long t0 = 5000;
    UtSystem::setUserTimeMSec(t0);
    blink.setParam(model);  // first use: waiting, eyes open
    EXPECT_EQ(blink.getEyeState(), EyeBlinkMotion::STATE_INTERVAL);
    long long next = blink.getNextBlinkTime();
    EXPECT_GE(next, t0);
    EXPECT_LE(next, t0 + 2 * 4000 - 1);

    struct Step {
        long long at;  // relative to the blink time
        int state;     // after the call
        float eye;
    };
    const Step steps[] = {
        {0, EyeBlinkMotion::STATE_INTERVAL, 1},  // not yet: the time must have passed
        {1, EyeBlinkMotion::STATE_CLOSING, 1},   // closing starts at 1
        {51, EyeBlinkMotion::STATE_CLOSING, 0.5f},
        {101, EyeBlinkMotion::STATE_CLOSED, 0},  // 100 ms to close
        {140, EyeBlinkMotion::STATE_CLOSED, 0},
        {151, EyeBlinkMotion::STATE_OPENING, 0},  // held 50 ms
        {226, EyeBlinkMotion::STATE_OPENING, 0.5f},
        {301, EyeBlinkMotion::STATE_INTERVAL, 1},  // 150 ms to open
    };
    for (const Step& s : steps) {
        UtSystem::setUserTimeMSec(next + s.at);
        blink.setParam(model);
        EXPECT_EQ(blink.getEyeState(), s.state) << s.at;
        EXPECT_FLOAT_EQ(value(model, "PARAM_EYE_L_OPEN"), s.eye) << s.at;
        EXPECT_FLOAT_EQ(value(model, "PARAM_EYE_R_OPEN"), s.eye) << s.at;
    }
    EXPECT_GE(blink.getNextBlinkTime(), next + 301);  // a new wait from the end of the blink

    // Other timings and eyes that are closed at one.
    blink.setEyeMotion(0, 0, 0);
    blink.setClosedAtZero(false);
    UtSystem::setUserTimeMSec(blink.getNextBlinkTime() + 1);
    blink.setParam(model);
    EXPECT_EQ(blink.getEyeState(), EyeBlinkMotion::STATE_CLOSING);
    EXPECT_EQ(value(model, "PARAM_EYE_L_OPEN"), -1);
    blink.setParam(model);  // a phase of no length is over at once
    EXPECT_EQ(blink.getEyeState(), EyeBlinkMotion::STATE_CLOSED);
    EXPECT_EQ(value(model, "PARAM_EYE_L_OPEN"), 0);
}

}  // namespace
}  // namespace puppet::test
