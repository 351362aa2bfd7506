/*
 * Keeps the playing entries in a list and advances them on each updateParam call. startMotion
 * fades out the entries already queued and appends the new one last; the motions then write to the
 * model in list order and mark their entries finished, and the queue deletes those. The number
 * from startMotion is the lasting handle, since a pointer to an entry dies when the entry leaves
 * the queue.
 */
#include "puppet/core/motion/MotionQueueManager.h"

#include "puppet/core/memory/MemoryHolderFixed.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/motion/AMotion.h"
#include "puppet/core/motion/MotionQueueEnt.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

// Each member is built from the one before, so their declaration order in the class must stay
// holder, parameter, list.
MotionQueueManager::MotionQueueManager()
    : memoryHolder(new MemoryHolderFixed("MotionQueueManager", RtAllocator::MAIN, 2048)),
      memoryParam(new (UtMemory::tmpMemoryParam) MemoryParam(memoryHolder)),
      motions(new (memoryParam) RtVector<MotionQueueEnt*>(memoryParam)) {}

MotionQueueManager::~MotionQueueManager() {
    // Taken down in reverse: the entries while the list can still be walked, then the list, and
    // the arena that holds it last.
    stopAllMotions();
    delete motions;
    delete memoryParam;
    delete memoryHolder;
}

// Entries come and go for the whole life of a queue, so they live in the temporary memory,
// which takes single blocks back; the queue's own arena holds only the list.
int MotionQueueManager::startMotion(AMotion* motion, bool autoDelete) {
    for (MotionQueueEnt* entry : *motions) {
        if (!entry->motion) continue;
        entry->startFadeout(entry->motion->getFadeOut());
        if (debugDump) {
            UtDebug::print("MotionQueueManager[size:%2d]->startMotion() / start fade out (m%d)\n",
                           motions->size(), entry->motionQueueEntNo);
        }
    }
    // Tested after the loop, so a null motion still fades out whatever is playing.
    if (!motion) return -1;
    auto* entry = new (UtMemory::tmpMemoryParam) MotionQueueEnt(motion, autoDelete);
    motions->push_back(entry);
    if (debugDump) {
        UtDebug::print("MotionQueueManager[size:%2d]->startMotion() / NEW_TMP motion (m%d)\n",
                       motions->size(), entry->motionQueueEntNo);
    }
    return entry->motionQueueEntNo;
}

void MotionQueueManager::removeAt(int index) {
    delete (*motions)[index];
    motions->erase(index);
}

bool MotionQueueManager::updateParam(APuppetModel* model) {
    bool updated = false;
    for (int i = 0; i < motions->size();) {
        MotionQueueEnt* entry = (*motions)[i];
        AMotion* motion = entry->motion;
        if (!motion) {
            // The next entry moves into slot i, so i stays put.
            removeAt(i);
            continue;
        }
        // A finished entry writes nothing in this call and is removed below, so setFinished(true)
        // from outside takes it out at the next update.
        motion->updateParam(model, entry);
        updated = true;
        if (entry->finished) {
            if (debugDump) {
                UtDebug::print(
                    "MotionQueueManager[size:%2d]->updateParam() / finish motion (m%d)\n",
                    motions->size() - 1, entry->motionQueueEntNo);
            }
            removeAt(i);
            continue;
        }
        ++i;
    }
    return updated;
}

bool MotionQueueManager::isFinished() {
    bool finished = true;
    for (int i = 0; i < motions->size();) {
        MotionQueueEnt* entry = (*motions)[i];
        if (!entry->motion) {
            removeAt(i);
            continue;
        }
        if (!entry->finished) finished = false;
        ++i;
    }
    return finished;
}

bool MotionQueueManager::isFinished(int motionQueueEntNo) {
    for (MotionQueueEnt* entry : *motions) {
        if (entry->motionQueueEntNo == motionQueueEntNo) return entry->finished;
    }
    // Numbers not in the queue count as finished: those of entries already removed, and the -1 of
    // a null start.
    return true;
}

void MotionQueueManager::stopAllMotions() {
    for (MotionQueueEnt* entry : *motions) delete entry;
    motions->clear();
}

MotionQueueEnt* MotionQueueManager::getMotionQueueEnt(int motionQueueEntNo) {
    for (MotionQueueEnt* entry : *motions) {
        if (entry->motionQueueEntNo == motionQueueEntNo) return entry;
    }
    return nullptr;
}

void MotionQueueManager::DUMP() {
    UtDebug::print("-- MotionQueueManager::Dump --\n");
    for (int i = 0; i < motions->size(); ++i) {
        UtDebug::print("MotionQueueEnt[%d] :: %d\n", i, (*motions)[i]->motionQueueEntNo);
    }
}

}  // namespace puppet
