#pragma once

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class AMotion;
class APuppetModel;
class MemoryHolderFixed;
class MemoryParam;
class MotionQueueEnt;

// Plays motions with cross-fades: a new motion starts its fade-in while every motion already
// in the queue fades out, and entries leave the queue when they finish. Entries are applied in
// queue order, so the newest motion writes last and blends over the ones fading out.
//
// Cost: updateParam is one pass over the queue (a handful of entries); starting a motion
// allocates one entry from the temporary memory, which is freed when it leaves the queue.
class MotionQueueManager : public RtObject {
  public:
    MotionQueueManager();
    ~MotionQueueManager() override;
    MotionQueueManager(const MotionQueueManager&) = delete;
    MotionQueueManager& operator=(const MotionQueueManager&) = delete;

    // Fades out every entry (each with its own motion's fade-out), then appends `motion`.
    // Returns the new entry's number, or -1 for a null motion. An auto-delete entry destroys
    // the motion when it leaves the queue.
    int startMotion(AMotion* motion, bool autoDelete);
    // Updates every entry at the user clock; finished entries leave the queue. True when at
    // least one entry had a motion.
    bool updateParam(APuppetModel* model);
    // Drops entries without motion; true when every entry with a motion has finished.
    bool isFinished();
    // False only while the entry with that number is in the queue and not finished.
    bool isFinished(int motionQueueEntNo);
    // Destroys every entry (and the motions of auto-delete entries).
    void stopAllMotions();
    // The entry with that number, or null.
    MotionQueueEnt* getMotionQueueEnt(int motionQueueEntNo);

    // Trace lines for every start, fade-out and finish.
    void setMotionDebugMode(bool on) { debugDump = on; }
    void DUMP();

    int getQueueSize() const { return motions->size(); }

  private:
    void removeAt(int index);

    MemoryHolderFixed* memoryHolder;
    MemoryParam* memoryParam;
    RtVector<MotionQueueEnt*>* motions;
    bool debugDump = false;
};

}  // namespace puppet
