#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class AMotion;

// One motion playing in a queue, with its clock: when it started, when its fade-in started and
// when it ends (-1: not yet known or never). An auto-delete entry owns its motion.
class MotionQueueEnt : public RtObject {
  public:
    MotionQueueEnt(AMotion* motion, bool autoDelete);
    ~MotionQueueEnt() override;
    MotionQueueEnt(const MotionQueueEnt&) = delete;
    MotionQueueEnt& operator=(const MotionQueueEnt&) = delete;

    // Ends the entry `fadeOutMsec` from now on the user clock, unless it already ends earlier.
    void startFadeout(long long fadeOutMsec);

    bool isFinished() const { return finished; }
    bool isStarted() const { return started; }
    bool isAvailable() const { return available; }
    void setAvailable(bool v) { available = v; }
    void setFinished(bool v) { finished = v; }
    AMotion* getMotion() const { return motion; }
    int getMotionQueueEntNo() const { return motionQueueEntNo; }
    long long getStartTimeMSec() const { return startTimeMSec; }
    long long getFadeInStartTimeMSec() const { return fadeInStartTimeMSec; }
    long long getEndTimeMSec() const { return endTimeMSec; }
    void setStartTimeMSec(long long t) { startTimeMSec = t; }
    void setFadeInStartTimeMSec(long long t) { fadeInStartTimeMSec = t; }
    void setEndTimeMSec(long long t) { endTimeMSec = t; }
    // The time and weight of the last update.
    long long getStateTimeMSec() const { return stateTimeMSec; }
    float getStateWeight() const { return stateWeight; }

    // The motion and its players read and write the clock directly.
    bool autoDelete;
    AMotion* motion;
    bool available = true;
    bool finished = false;
    bool started = false;
    long long startTimeMSec = -1;
    long long fadeInStartTimeMSec = 0;
    long long endTimeMSec = -1;
    int motionQueueEntNo;
    long long stateTimeMSec = 0;
    float stateWeight = 0;

  private:
    static int motionQueueEntNoCounter;
};

}  // namespace puppet
