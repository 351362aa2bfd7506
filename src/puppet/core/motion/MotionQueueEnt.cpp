/*
 * Numbers entries from a shared counter, destroys the motion along with an auto-delete entry, and
 * sets the end time for a fade-out.
 */
#include "puppet/core/motion/MotionQueueEnt.h"

#include "puppet/core/motion/AMotion.h"
#include "puppet/core/util/UtSystem.h"

namespace puppet {

int MotionQueueEnt::motionQueueEntNoCounter = 0;

MotionQueueEnt::MotionQueueEnt(AMotion* m, bool autoDel)
    : autoDelete(autoDel), motion(m), motionQueueEntNo(motionQueueEntNoCounter++) {}

MotionQueueEnt::~MotionQueueEnt() {
    if (autoDelete) delete motion;
}

void MotionQueueEnt::startFadeout(long long fadeOutMsec) {
    long long end = UtSystem::getUserTimeMSec() + fadeOutMsec;
    // A negative end means none is set, so the fade-out's end replaces it.
    if (endTimeMSec < 0 || end < endTimeMSec) endTimeMSec = end;
}

}  // namespace puppet
