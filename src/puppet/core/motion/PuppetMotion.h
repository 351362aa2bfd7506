#pragma once

#include "puppet/core/motion/AMotion.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class MemoryHolderFixed;
class MemoryParam;
class Motion;
class RtString;

// A motion file (.mtn) played frame by frame: per line one value per frame at `srcFps`,
// interpolated between frames unless two frames jump by more than 0.4 of the parameter's range.
//
// Text format, per line by its first character: '#' comment; '$' a setting ("$fps=",
// "$fadein=", "$fadeout=", and "$fadein:KEY=" / "$fadeout:KEY=" for one line); a letter or '_'
// a data line "KEY=v,v,v..." ("VISIBLE:" keys set part-visibility parameters, "LAYOUT:" keys
// are kept but not played); anything else is skipped. Any bytes load: what does not fit is
// skipped piece by piece.
//
// Cost: loading is one pass over the bytes, each line's values copied once into the motion's
// own arena; playback does one cached parameter lookup per line and no allocation.
class PuppetMotion : public AMotion {
  public:
    PuppetMotion();
    ~PuppetMotion() override;

    // Null, with Puppet::setError(1001), when the file cannot be read.
    static PuppetMotion* loadMotion(const RtString& path);
    // Never null for a non-negative size.
    static PuppetMotion* loadMotion(const void* data, int size);

    // -1 when looping, else one play of the longest line.
    int getDurationMSec() override { return loop ? -1 : loopDurationMSec; }
    int getLoopDurationMSec() override { return loopDurationMSec; }
    void updateParamExe(APuppetModel* model, long long timeMSec, float weight,
                        MotionQueueEnt* entry) override;

    // Own fades of the first line with exactly this key; -1 returns it to the motion's fades.
    void setParamFadeIn(const RtString& key, int msec);
    void setParamFadeOut(const RtString& key, int msec);
    // -1 for a key without a fade of its own (or without a line).
    int getParamFadeIn(const char* key) const;
    int getParamFadeOut(const char* key) const;

    void setLoop(bool v) { loop = v; }
    bool isLoop() const { return loop; }
    // Whether a loop restart starts the fade-in again (default true).
    void setLoopFadeIn(bool v) { fadeInOnLoop = v; }
    bool isLoopFadeIn() const { return fadeInOnLoop; }

    float getSrcFps() const { return srcFps; }
    int getMaxLength() const { return maxLength; }
    int getMotionCount() const { return motions->size(); }
    Motion* getMotion(int index) const { return (*motions)[index]; }
    float getLastWeight() const { return lastWeight; }
    int getSerialNo() const { return serialNo; }

    // Logs every line's key, value count and first ten values.
    void dump() const;

  private:
    Motion* findLine(const char* key, int length) const;
    // Reads `size` bytes into this (empty) motion.
    void parse(const char* data, int size);

    MemoryHolderFixed* memoryHolder;
    MemoryParam* memoryParam;
    RtVector<Motion*>* motions;
    float srcFps = 30;
    int maxLength = 0;
    int loopDurationMSec = -1;
    bool loop = false;
    bool fadeInOnLoop = true;
    float lastWeight = 0;
    int serialNo;

    static int mtnCounter;
};

}  // namespace puppet
