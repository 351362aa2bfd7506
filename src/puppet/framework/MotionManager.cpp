/*
 * Guards a motion queue with two priorities, one reserved and one playing.
 */
#include "puppet/framework/MotionManager.h"

namespace puppet::framework {

bool MotionManager::reserveMotion(int priority) {
    if (priority <= reservedPriority || priority <= playingPriority) return false;
    reservedPriority = priority;
    return true;
}

int MotionManager::startMotionPrio(puppet::AMotion* motion, bool autoDelete, int priority) {
    // Starting at another priority leaves the reservation standing.
    if (priority == reservedPriority) reservedPriority = 0;
    playingPriority = priority;
    return startMotion(motion, autoDelete);
}

bool MotionManager::updateParam(puppet::APuppetModel* model) {
    bool updated = MotionQueueManager::updateParam(model);
    // Checked after the update, so a motion ending in this very step frees its priority at once.
    if (isFinished()) playingPriority = 0;
    return updated;
}

}  // namespace puppet::framework
