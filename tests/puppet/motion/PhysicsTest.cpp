// The hair pendulum: set-up and the first update, a step with no time, the step cap, the order
// of sources and targets, and a swing that settles back to rest.

#include <cmath>

#include "MotionTestSupport.h"
#include "puppet/core/physics/PhysicsHair.h"

namespace puppet::test {
namespace {

using PhysicsTest = MotionTest;

TEST_F(PhysicsTest, SetUpHangsTheTipBelowTheRoot) {
    PhysicsHair standard;
    EXPECT_FLOAT_EQ(standard.getRestLength(), 0.3f);
    EXPECT_FLOAT_EQ(standard.getAirResistance(), 0.5f);
    EXPECT_FLOAT_EQ(standard.getPhysicsPoint1().mass, 0.1f);
    EXPECT_FLOAT_EQ(standard.getPhysicsPoint2().mass, 0.1f);
    EXPECT_FLOAT_EQ(standard.getPhysicsPoint2().y, 0.3f);
    EXPECT_EQ(standard.calcAngle(), 0.0f);

    PhysicsHair hair(2, 0.25f, 3);
    EXPECT_FLOAT_EQ(hair.getPhysicsPoint2().y, 2);
    EXPECT_FLOAT_EQ(hair.getPhysicsPoint2().mass, 3);
    // A tip to the right of the root: a quarter turn with the 3.1415 of the angle formula.
    hair.getPhysicsPoint2().x = 2;
    hair.getPhysicsPoint2().y = 0;
    EXPECT_FLOAT_EQ(hair.calcAngle(), float(-180 * std::atan2(-2.0, 0.0) / 3.1415));
}

TEST_F(PhysicsTest, FirstUpdateStartsTheClockAndAStepWithNoTimeOnlyWrites) {
    APuppetModel* model = makeModel({{"SRC", -10, 10}, {"OUT", -1000, 1000, 77}});
    PhysicsHair hair;
    hair.addSrcParam(PhysicsHair::SRC_TO_X, "SRC", 1, 1);
    hair.addTargetParam(PhysicsHair::TARGET_FROM_ANGLE, "OUT", 1, 1);
    hair.getPhysicsPoint2().y = 0.5f;  // moved after set-up: the first update takes this length
    hair.update(model, 1000);
    EXPECT_FLOAT_EQ(hair.getRestLength(), 0.5f);
    EXPECT_EQ(value(model, "OUT"), 77);  // nothing written yet

    set(model, "SRC", 0.2f);
    hair.update(model, 1033);
    PhysicsPoint p2 = hair.getPhysicsPoint2();
    float angle = hair.getAngleP1toP2Deg();
    EXPECT_NE(angle, 0);  // the root moved right: the tip lags behind
    EXPECT_FLOAT_EQ(value(model, "OUT"), angle);
    EXPECT_NEAR(std::hypot(p2.x - hair.getPhysicsPoint1().x, p2.y), 0.5f, 1e-5);

    set(model, "SRC", 5);
    set(model, "OUT", 77);
    hair.update(model, 1033);  // same time: nothing moves, the targets are written again
    EXPECT_EQ(hair.getPhysicsPoint1().x, 0.2f);
    EXPECT_EQ(hair.getPhysicsPoint2().x, p2.x);
    EXPECT_EQ(hair.getPhysicsPoint2().y, p2.y);
    EXPECT_EQ(hair.getAngleP1toP2Deg(), angle);
    EXPECT_FLOAT_EQ(value(model, "OUT"), angle);
}

TEST_F(PhysicsTest, StepsLongerThanThirtyThreeMillisecondsAreCut) {
    APuppetModel* model = makeModel({{"SRC", -10, 10}});
    PhysicsHair shortStep, longStep;
    for (PhysicsHair* h : {&shortStep, &longStep}) {
        h->addSrcParam(PhysicsHair::SRC_TO_X, "SRC", 1, 1);
        h->update(model, 1000);
    }
    set(model, "SRC", 0.1f);
    shortStep.update(model, 1033);
    longStep.update(model, 1100);
    EXPECT_EQ(longStep.getPhysicsPoint2().x, shortStep.getPhysicsPoint2().x);
    EXPECT_EQ(longStep.getPhysicsPoint2().y, shortStep.getPhysicsPoint2().y);
    EXPECT_EQ(longStep.getAngleP1toP2Deg(), shortStep.getAngleP1toP2Deg());
    // The angular velocity divides by the time that really passed.
    EXPECT_FLOAT_EQ(longStep.getAngleP1toP2Deg_velocity() * 0.1f,
                    shortStep.getAngleP1toP2Deg_velocity() * 0.033f);
}

TEST_F(PhysicsTest, SourcesAndTargetsRunFromTheLastAddedToTheFirst) {
    APuppetModel* model = makeModel({{"S1", -10, 10, 1}, {"S2", -10, 10, 2}, {"OUT", -1e6f, 1e6f}});
    PhysicsHair hair;
    hair.addSrcParam(PhysicsHair::SRC_TO_Y, "S1", 1, 1);  // runs last: its value stays
    hair.addSrcParam(PhysicsHair::SRC_TO_Y, "S2", 1, 1);
    hair.addSrcParam(PhysicsHair::SRC_TO_G_ANGLE, "S2", 10, 0.5f);
    hair.addTargetParam(PhysicsHair::TARGET_FROM_ANGLE, "OUT", 1, 1);  // writes last
    hair.addTargetParam(PhysicsHair::TARGET_FROM_ANGLE_V, "OUT", 1, 1);
    hair.update(model, 1000);
    hair.update(model, 1020);
    EXPECT_EQ(hair.getPhysicsPoint1().y, 1);
    EXPECT_FLOAT_EQ(hair.getGravityAngleDeg(), 10);  // halfway from 0 towards 20
    EXPECT_FLOAT_EQ(value(model, "OUT"), hair.getAngleP1toP2Deg());
}

TEST_F(PhysicsTest, ASwingingRootSetsTheTipSwingingAndItSettlesBackToRest) {
    APuppetModel* model = makeModel({{"BODY_X", -10, 10}, {"HAIR", -30, 30}});
    PhysicsHair hair(0.3f, 0.5f, 0.1f);
    hair.addSrcParam(PhysicsHair::SRC_TO_X, "BODY_X", 0.1f, 0.5f);
    hair.addTargetParam(PhysicsHair::TARGET_FROM_ANGLE, "HAIR", 0.5f, 1);
    long long t = 1000;
    float largest = 0;
    for (int frame = 0; frame < 60; ++frame, t += 33) {  // two seconds of swaying
        set(model, "BODY_X", 2 * std::sin(float(frame) * 0.3f));
        hair.update(model, t);
        largest = std::fmax(largest, std::fabs(value(model, "HAIR")));
    }
    EXPECT_GT(largest, 1.0f);  // it swings
    set(model, "BODY_X", 0);
    for (int frame = 0; frame < 600; ++frame, t += 33) hair.update(model, t);  // twenty seconds
    EXPECT_NEAR(value(model, "HAIR"), 0, 0.01f);
    EXPECT_NEAR(hair.getAngleP1toP2Deg_velocity(), 0, 0.01f);
    EXPECT_NEAR(hair.getPhysicsPoint1().x, 0, 1e-4);
    EXPECT_NEAR(hair.getPhysicsPoint2().x, 0, 1e-4);
    EXPECT_NEAR(hair.getPhysicsPoint2().y, 0.3f, 1e-4);  // hanging below, at its length
}

}  // namespace
}  // namespace puppet::test
