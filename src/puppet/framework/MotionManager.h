#pragma once

#include "puppet/core/motion/MotionQueueManager.h"

namespace puppet::framework {

// A motion queue with priorities: the priority of the motion playing and one reserved for a
// motion about to start. Priorities: 1 idle, 2 normal, 3 forced. An idle motion interrupts
// nothing, a normal one replaces an idle one but not another normal one still playing.
class MotionManager : public puppet::MotionQueueManager {
  public:
    static constexpr int PRIORITY_NONE = 0;
    static constexpr int PRIORITY_IDLE = 1;
    static constexpr int PRIORITY_NORMAL = 2;
    static constexpr int PRIORITY_FORCE = 3;

    // False when `priority` is not above both the reserved and the playing priority; else
    // reserves it.
    bool reserveMotion(int priority);
    // Clears the reservation when it is `priority`, marks `priority` as playing and queues
    // the motion. Returns the queue entry number (-1 for a null motion).
    int startMotionPrio(puppet::AMotion* motion, bool autoDelete, int priority);
    // One queue update; once the queue has finished nothing is playing any more.
    bool updateParam(puppet::APuppetModel* model);

    int getCurrentPriority() const { return playingPriority; }
    int getReservePriority() const { return reservedPriority; }
    // Forced motions set the reservation directly.
    void setReservePriority(int priority) { reservedPriority = priority; }

  private:
    int playingPriority = 0;
    int reservedPriority = 0;
};

}  // namespace puppet::framework
