/*
 * Drives one queue entry through its life: the first update sets its clock, an update turns the
 * fades into one weight and passes it to updateParamExe, and the entry is marked finished after
 * its end time.
 */
#include "puppet/core/motion/AMotion.h"

#include "puppet/core/motion/MotionQueueEnt.h"
#include "puppet/core/motion/UtMotion.h"
#include "puppet/core/util/UtSystem.h"

namespace puppet {

float AMotion::fadeInFactor(int fadeMsec, long long t, const MotionQueueEnt& entry) {
    if (fadeMsec == 0) return 1;
    return UtMotion::getEasingSine(float(t - entry.fadeInStartTimeMSec) / float(fadeMsec));
}

float AMotion::fadeOutFactor(int fadeMsec, long long t, const MotionQueueEnt& entry) {
    if (fadeMsec == 0 || entry.endTimeMSec < 0) return 1;
    return UtMotion::getEasingSine(float(entry.endTimeMSec - t) / float(fadeMsec));
}

void AMotion::updateParam(APuppetModel* model, MotionQueueEnt* entry) {
    if (!entry->available || entry->finished) return;
    long long t = UtSystem::getUserTimeMSec();
    if (!entry->started) {
        entry->started = true;
        // An offset of 300 puts the start 300 ms in the past, so a 1000 ms motion ends 700 ms from
        // now; the fade-in still counts from now.
        entry->startTimeMSec = t - offsetMsec;
        entry->fadeInStartTimeMSec = t;
        // An end already set by startFadeout before the first update is kept.
        if (entry->endTimeMSec == -1) {
            int duration = getDurationMSec();
            entry->endTimeMSec = duration <= 0 ? -1 : entry->startTimeMSec + duration;
        }
    }
    float w = weight * fadeInFactor(fadeInMsec, t, *entry) * fadeOutFactor(fadeOutMsec, t, *entry);
    entry->stateTimeMSec = t;
    entry->stateWeight = w;
    updateParamExe(model, t, w, entry);
    if (entry->endTimeMSec > 0 && entry->endTimeMSec < t) entry->finished = true;
}

}  // namespace puppet
