#pragma once

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class APuppetModel;
class MemoryParam;
class ParamID;

// One line of a motion file: a key and one value per frame. Parameter lines blend into their
// parameter, part-visibility lines set theirs directly, layout lines are carried but never
// written at playback.
class Motion : public RtObject {
  public:
    static constexpr int MOTION_TYPE_PARAM = 0;
    static constexpr int MOTION_TYPE_PARTS_VISIBLE = 1;
    static constexpr int MOTION_TYPE_LAYOUT_X = 100;
    static constexpr int MOTION_TYPE_LAYOUT_Y = 101;
    static constexpr int MOTION_TYPE_LAYOUT_ANCHOR_X = 102;
    static constexpr int MOTION_TYPE_LAYOUT_ANCHOR_Y = 103;
    static constexpr int MOTION_TYPE_LAYOUT_SCALE_X = 104;
    static constexpr int MOTION_TYPE_LAYOUT_SCALE_Y = 105;
    // A "LAYOUT:" line whose name is none of the six: read and counted like the others, never
    // written.
    static constexpr int MOTION_TYPE_LAYOUT_UNKNOWN = -1;

    static constexpr const char* VISIBLE_PREFIX = "VISIBLE:";
    static constexpr const char* LAYOUT_PREFIX = "LAYOUT:";

    // `valueCount` values, left for the caller to fill, in `memory`.
    Motion(MemoryParam* memory, int motionType, const char* name, int nameLength, int valueCount);

    // The parameter's number in `model`, looked up (and the parameter created when the model
    // lacks it) on the first call for a model and cached from then on.
    int getParamIndex(APuppetModel* model);

    // True when the line's key as written in the file (with its "VISIBLE:" or "LAYOUT:" prefix)
    // is exactly these bytes.
    bool hasKey(const char* key, int length) const;
    // Layout lines keep the name after "LAYOUT:"; their key as written is the prefix and it.
    bool isLayout() const {
        return motionType == MOTION_TYPE_LAYOUT_UNKNOWN ||
               (motionType >= MOTION_TYPE_LAYOUT_X && motionType <= MOTION_TYPE_LAYOUT_SCALE_Y);
    }

    bool isWrittenAtPlayback() const {
        return motionType == MOTION_TYPE_PARAM || motionType == MOTION_TYPE_PARTS_VISIBLE;
    }

    RtString paramName;  // for layout lines the name after "LAYOUT:"
    RtVector<float> values;
    int motionType;
    int fadeInMsec = -1;  // -1: the motion's own
    int fadeOutMsec = -1;

  private:
    ParamID* cachedParamID = nullptr;
    APuppetModel* cachedModel = nullptr;
    int cachedIndex = -1;
};

}  // namespace puppet
