#include <gtest/gtest.h>

#include <string>

#include "RuntimeFixture.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/motion/PuppetMotion.h"
#include "puppet/core/util/UtSystem.h"
#include "puppet/framework/MotionManager.h"

namespace puppet::framework {
namespace {

class MotionManagerTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        model = new APuppetModel();
        model->getModelImpl();
        model->init();
        manager = new MotionManager();
        idle = motion("PARAM_IDLE=1,1,1");
        tap = motion("PARAM_TAP=5,5,5");
    }
    void TearDown() override {
        delete manager;
        delete idle;
        delete tap;
        delete model;
        UtSystem::resetUserTimeMSec();
        RuntimeTest::TearDown();
    }
    // A motion of three frames at 30 fps (100 ms) without fades.
    static PuppetMotion* motion(const char* line) {
        std::string text = std::string("$fadein=0\n$fadeout=0\n") + line + "\n";
        return PuppetMotion::loadMotion(text.data(), int(text.size()));
    }
    void frameAt(long long t) {
        UtSystem::setUserTimeMSec(t);
        manager->updateParam(model);
    }

    APuppetModel* model = nullptr;
    MotionManager* manager = nullptr;
    PuppetMotion* idle = nullptr;
    PuppetMotion* tap = nullptr;
};

TEST_F(MotionManagerTest, PrioritiesThroughAFullStartFinishCycle) {
    EXPECT_EQ(manager->getCurrentPriority(), 0);
    EXPECT_EQ(manager->getReservePriority(), 0);

    // Idle starts on an empty manager.
    ASSERT_TRUE(manager->reserveMotion(MotionManager::PRIORITY_IDLE));
    EXPECT_FALSE(manager->reserveMotion(MotionManager::PRIORITY_IDLE));  // already reserved
    EXPECT_GE(manager->startMotionPrio(idle, false, MotionManager::PRIORITY_IDLE), 0);
    EXPECT_EQ(manager->getReservePriority(), 0);
    EXPECT_EQ(manager->getCurrentPriority(), MotionManager::PRIORITY_IDLE);
    frameAt(1000);
    EXPECT_FLOAT_EQ(model->getParamFloat("PARAM_IDLE"), 1);

    // Idle cannot interrupt idle; a tap replaces it, and a second tap waits for the first.
    EXPECT_FALSE(manager->reserveMotion(MotionManager::PRIORITY_IDLE));
    ASSERT_TRUE(manager->reserveMotion(MotionManager::PRIORITY_NORMAL));
    EXPECT_FALSE(manager->reserveMotion(MotionManager::PRIORITY_NORMAL));
    manager->startMotionPrio(tap, false, MotionManager::PRIORITY_NORMAL);
    EXPECT_EQ(manager->getReservePriority(), 0);
    EXPECT_EQ(manager->getCurrentPriority(), MotionManager::PRIORITY_NORMAL);
    frameAt(1050);  // the tap's three frames start here; idle ended with its fade-out of 0
    EXPECT_FLOAT_EQ(model->getParamFloat("PARAM_TAP"), 5);
    EXPECT_FALSE(manager->reserveMotion(MotionManager::PRIORITY_NORMAL));
    frameAt(1149);
    EXPECT_FALSE(manager->reserveMotion(MotionManager::PRIORITY_NORMAL));
    EXPECT_EQ(manager->getCurrentPriority(), MotionManager::PRIORITY_NORMAL);

    // Past its last frame the queue reports finished: nothing plays and the same priority is
    // allowed again.
    frameAt(1150);
    EXPECT_TRUE(manager->isFinished());
    EXPECT_EQ(manager->getCurrentPriority(), 0);
    EXPECT_TRUE(manager->reserveMotion(MotionManager::PRIORITY_NORMAL));
    EXPECT_FALSE(manager->updateParam(model));  // an empty queue touched nothing
}

TEST_F(MotionManagerTest, AForcedMotionAlwaysStartsAndANonReservedStartKeepsTheReservation) {
    manager->startMotionPrio(tap, false, MotionManager::PRIORITY_NORMAL);
    frameAt(1000);
    EXPECT_FALSE(manager->reserveMotion(MotionManager::PRIORITY_NORMAL));
    EXPECT_TRUE(manager->reserveMotion(MotionManager::PRIORITY_FORCE));

    // A start at another priority than the reserved one leaves the reservation.
    manager->startMotionPrio(idle, false, MotionManager::PRIORITY_IDLE);
    EXPECT_EQ(manager->getReservePriority(), MotionManager::PRIORITY_FORCE);
    EXPECT_FALSE(manager->reserveMotion(MotionManager::PRIORITY_FORCE));

    manager->setReservePriority(MotionManager::PRIORITY_FORCE);
    manager->startMotionPrio(tap, false, MotionManager::PRIORITY_FORCE);
    EXPECT_EQ(manager->getReservePriority(), 0);
    EXPECT_EQ(manager->getCurrentPriority(), MotionManager::PRIORITY_FORCE);
}

}  // namespace
}  // namespace puppet::framework
