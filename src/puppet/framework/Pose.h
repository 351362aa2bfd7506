#pragma once

#include <vector>

#include "puppet/framework/PartsParam.h"

namespace puppet {
class APuppetModel;
}

namespace puppet::framework {

// Groups of alternative parts (arms up / arms down, ...): in each group the part whose
// "VISIBLE:" parameter is set fades in over half a second while the others fade out just fast
// enough that the two together never let more than 0.15 of the background through. Pose file:
//   {"parts_visible": [{"group": [{"id": "PART", "link": ["PART", ...]}, ...]}, ...]}
// Linked parts take the opacity of the part that names them.
class Pose {
  public:
    // Null when the bytes hold no JSON document or malformed JSON (the reader logs the line).
    static Pose* load(const void* bytes, int size);

    // One frame at the system clock.
    void updateParam(puppet::APuppetModel* model);
    // One frame at `nowMSec` (tools that run on a clock of their own).
    void updateParam(puppet::APuppetModel* model, long long nowMSec);

    // Resolves every part for `model`; in each group shows the first part and hides the rest.
    void initParam(puppet::APuppetModel* model);
    // The visible part of parts[start, start + count) fades in by 2·dt, the others are capped.
    void normalizePartsOpacityGroup(puppet::APuppetModel* model, float deltaTimeSec, int start,
                                    int count);
    void copyOpacityOtherParts(puppet::APuppetModel* model);

    const std::vector<PartsParam>& getParts() const { return parts; }
    const std::vector<int>& getGroupSizes() const { return groupSizes; }

  private:
    std::vector<PartsParam> parts;
    std::vector<int> groupSizes;
    long long lastTimeMSec = 0;
    puppet::APuppetModel* lastModel = nullptr;
};

}  // namespace puppet::framework
