// Reads arbitrary bytes as a motion file and plays the result: no input may crash the reader
// or the player, hang them, read outside the buffer or leak. What was read must also be
// consistent: the longest line sets the length, the frame rate stays in its accepted range,
// and no line appears that the bytes do not hold.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "puppet/core/Puppet.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/motion/Motion.h"
#include "puppet/core/motion/MotionQueueManager.h"
#include "puppet/core/motion/PuppetMotion.h"
#include "puppet/core/util/UtDebug.h"
#include "puppet/core/util/UtSystem.h"

namespace {

void quiet(const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int runs = 0;
    // Parameter names interned at playback stay for the life of the runtime; restart it now
    // and then so that a long run does not grow the registry without bound.
    if (runs++ % 256 == 0) {
        if (puppet::Puppet::isInitialized()) puppet::Puppet::dispose();
        puppet::Puppet::init(nullptr);
        puppet::UtDebug::setSink(&quiet, nullptr);
    }
    if (size > (1u << 20)) return 0;
    using puppet::Motion;
    puppet::PuppetMotion* motion = puppet::PuppetMotion::loadMotion(data, int(size));
    if (!motion) std::abort();

    int lines = 1;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n' || data[i] == '\r';
    if (motion->getMotionCount() > lines) std::abort();
    int longest = 0;
    for (int i = 0; i < motion->getMotionCount(); ++i) {
        const Motion& line = *motion->getMotion(i);
        if (line.values.size() > longest) longest = line.values.size();
        if (line.values.size() > int(size)) std::abort();
    }
    if (longest != motion->getMaxLength()) std::abort();
    float fps = motion->getSrcFps();
    if (!(fps == 30 || (fps > 5 && fps < 121))) std::abort();
    if (motion->getLoopDurationMSec() < 0) std::abort();

    // Played a few frames into a model that has none of its parameters yet, looping so that
    // the restart is reached too; then a second start fades it out.
    motion->setLoop(size % 2 == 0);
    auto* model = new puppet::APuppetModel();
    model->getModelImpl();
    model->init();
    puppet::MotionQueueManager queue;
    queue.startMotion(motion, false);
    long long t = 1000;
    for (int frame = 0; frame < 6; ++frame) {
        puppet::UtSystem::setUserTimeMSec(t);
        queue.updateParam(model);
        t += 1 + (motion->getLoopDurationMSec() % 997);
        if (frame == 3) queue.startMotion(motion, false);
    }
    puppet::ModelContext& context = *model->getModelContext();
    for (int i = 0; i < context.getParamCount(); ++i) {
        float v = context.getParamFloat(unsigned(i));
        if (std::isnan(v) || v < context.getParamMin(unsigned(i)) ||
            v > context.getParamMax(unsigned(i))) {
            std::abort();  // every write is clamped into the parameter's range
        }
    }
    queue.stopAllMotions();
    puppet::UtSystem::resetUserTimeMSec();
    delete model;
    delete motion;
    return 0;
}
