#include <gtest/gtest.h>

#include <cmath>

#include "puppet/core/util/UtSystem.h"
#include "puppet/framework/TargetPoint.h"

namespace puppet::framework {
namespace {

class TargetPointTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TargetPoint::resetSharedTime();
        UtSystem::setUserTimeMSec(now);
    }
    void TearDown() override { UtSystem::resetUserTimeMSec(); }
    // Advances the user clock by one 30 fps frame and updates.
    void frame(TargetPoint& p) {
        now += 33;
        UtSystem::setUserTimeMSec(now);
        p.update();
    }
    long long now = 10000;
};

TEST_F(TargetPointTest, TheFirstUpdateOnlyRecordsTheTime) {
    TargetPoint p;
    p.set(1, 0);
    p.update();
    EXPECT_EQ(p.getX(), 0);
    EXPECT_EQ(p.velocityX, 0);
    frame(p);
    // One frame of 33 ms (0.99 frames) accelerates by at most 0.99·0.13333334/4.5.
    EXPECT_NEAR(p.getX(), 0.99f * 0.13333334f / 4.5f, 1e-6);
    EXPECT_EQ(p.getY(), 0);
}

TEST_F(TargetPointTest, EveryDragTargetSharesOneLastUpdateTime) {
    TargetPoint a, b;
    b.set(0, -1);
    a.update();  // the process's first update
    frame(b);    // b's first call is not the process's first: b moves
    EXPECT_LT(b.getY(), 0);
    EXPECT_EQ(a.getX(), 0);
}

TEST_F(TargetPointTest, ReachesTheTargetWithinItsSpeedAndStaysInTheDeadZone) {
    TargetPoint p;
    p.set(0.5f, -0.3f);
    p.update();
    float maxSpeed = 0;
    for (int i = 0; i < 120; ++i) {
        float x = p.getX(), y = p.getY();
        frame(p);
        maxSpeed = std::fmax(maxSpeed, std::hypot(p.getX() - x, p.getY() - y));
    }
    EXPECT_LE(maxSpeed, 0.13333334f * 1.0001f);
    EXPECT_NEAR(p.getX(), 0.5f, 0.01f);
    EXPECT_NEAR(p.getY(), -0.3f, 0.01f);
}

TEST_F(TargetPointTest, WithinOneHundredthOnBothAxesNothingMoves) {
    TargetPoint p;
    p.set(1, 1);
    p.update();
    for (int i = 0; i < 5; ++i) frame(p);
    float x = p.getX(), y = p.getY(), vx = p.velocityX, vy = p.velocityY;
    ASSERT_GT(vx, 0);
    // Close on both axes: point and velocity stay, though the point was moving.
    p.set(x + 0.009f, y - 0.005f);
    frame(p);
    EXPECT_EQ(p.getX(), x);
    EXPECT_EQ(p.getY(), y);
    EXPECT_EQ(p.velocityX, vx);
    EXPECT_EQ(p.velocityY, vy);
    // Close on one axis only: it moves.
    p.set(x + 0.02f, y);
    frame(p);
    EXPECT_NE(p.getX(), x);
}

}  // namespace
}  // namespace puppet::framework
