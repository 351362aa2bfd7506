/*
 * Shared ground for the motion tests: it builds motions and models, keeps hold of both until
 * tear-down, and steps a queue at times the test picks. A playback test loads text, makes a model,
 * starts the motion on a queue and then calls updateAt with rising times, reading parameters in
 * between. Time comes from the user clock, which the tests set and tear-down resets.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/motion/Motion.h"
#include "puppet/core/motion/MotionQueueEnt.h"
#include "puppet/core/motion/MotionQueueManager.h"
#include "puppet/core/motion/PuppetMotion.h"
#include "puppet/core/util/UtSystem.h"

namespace puppet::test {

struct ParamSpec {
    const char* id;
    float min;
    float max;
    float value = 0;
};

// Motions read from text and models holding just the given parameters, destroyed with the
// test; the user clock is reset afterwards.
class MotionTest : public RuntimeTest {
  protected:
    PuppetMotion* load(const std::string& text) {
        PuppetMotion* m = PuppetMotion::loadMotion(text.data(), int(text.size()));
        // A fatal assertion cannot be used in a function that returns a value, so a failed load is
        // reported here and the test runs on.
        EXPECT_NE(m, nullptr);
        motions.push_back(m);
        return m;
    }
    APuppetModel* makeModel(const std::vector<ParamSpec>& params) {
        auto* m = new APuppetModel();
        models.push_back(m);
        m->getModelImpl();
        m->init();
        for (const ParamSpec& p : params) {
            // The range comes before the value in ParamSpec but after it here: {"OUT", -1000,
            // 1000, 77} starts at 77, {"A", 0, 100} at 0.
            m->getModelContext()->addFloatParam(ParamID::getID(p.id), p.value, p.min, p.max);
        }
        return m;
    }
    static float value(APuppetModel* m, const char* id) { return m->getParamFloat(id); }
    static void set(APuppetModel* m, const char* id, float v) { m->setParamFloat(id, v); }
    // One queue update at user time t.
    static void updateAt(MotionQueueManager& queue, APuppetModel* m, long long t) {
        UtSystem::setUserTimeMSec(t);
        queue.updateParam(m);
    }

    void TearDown() override {
        for (APuppetModel* m : models) delete m;
        for (PuppetMotion* m : motions) delete m;
        models.clear();
        motions.clear();
        UtSystem::resetUserTimeMSec();
        RuntimeTest::TearDown();
    }

    std::vector<PuppetMotion*> motions;
    std::vector<APuppetModel*> models;
};

}  // namespace puppet::test
