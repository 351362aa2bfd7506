#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class APuppetModel;
class MotionQueueEnt;

// Anything a motion queue can play: writes parameters over time, weighted by its fade-in from
// the first update and its fade-out towards the entry's end time.
class AMotion : public RtObject {
  public:
    AMotion() = default;
    ~AMotion() override = default;
    AMotion(const AMotion&) = delete;
    AMotion& operator=(const AMotion&) = delete;

    // Length of one play in milliseconds; -1 (the base) plays without end.
    virtual int getDurationMSec() { return -1; }
    // Length of one loop; -1 when unknown.
    virtual int getLoopDurationMSec() { return -1; }
    // Writes the motion's values at time `timeMSec` with the combined fade weight `weight`.
    virtual void updateParamExe(APuppetModel* model, long long timeMSec, float weight,
                                MotionQueueEnt* entry) = 0;

    // One update of a playing entry at the user clock: starts it on the first call, computes
    // the fade weight, writes through updateParamExe and marks the entry finished once its end
    // time has passed. Does nothing for an unavailable or finished entry.
    void updateParam(APuppetModel* model, MotionQueueEnt* entry);

    void setFadeIn(int msec) { fadeInMsec = msec; }
    void setFadeOut(int msec) { fadeOutMsec = msec; }
    int getFadeIn() const { return fadeInMsec; }
    int getFadeOut() const { return fadeOutMsec; }
    void setWeight(float w) { weight = w; }
    float getWeight() const { return weight; }
    // Starts playing this far into the motion.
    void setOffsetMSec(int msec) { offsetMsec = msec; }
    int getOffsetMSec() const { return offsetMsec; }

  protected:
    // The fade factors at time t for the given fade lengths (0: no fade).
    static float fadeInFactor(int fadeMsec, long long t, const MotionQueueEnt& entry);
    static float fadeOutFactor(int fadeMsec, long long t, const MotionQueueEnt& entry);

    int fadeInMsec = 1000;
    int fadeOutMsec = 1000;
    float weight = 1.0f;
    int offsetMsec = 0;
};

}  // namespace puppet
