#pragma once

#include <cstdint>

#include "puppet/core/io/ISerializableV2.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class ParamID;

// The pivots of one parameter that an item depends on: the parameter values at which the item's
// key shapes were authored, ascending, and the cache of the last pivot search.
class ParamPivots : public ISerializableV2 {
  public:
    void readV2(BReader& reader, MemoryParam* memory) override;

    ParamID* paramID = nullptr;
    int pivotCount = 0;
    float* pivotValues = nullptr;
    int cachedParamNumber = -2;  // -2: not looked up yet
    int cachedGeneration = -1;
    int foundPivot = 0;
    float foundFactor = 0;
};

// Which parameters an item depends on. Its per-combination data has one entry for every
// combination of pivots; combination i1 + c1·(i2 + c2·(i3 + …)) — the first parameter fastest.
class PivotManager : public ISerializableV2 {
  public:
    void readV2(BReader& reader, MemoryParam* memory) override;

    // The number of pivot combinations (1 for an item without parameters); -1 when a parameter
    // has no pivots or the product exceeds `limit`.
    int64_t getCombinationCount(int64_t limit = INT32_MAX) const;

    RtVector<ParamPivots*>* pivotsByParam = nullptr;
};

}  // namespace puppet
