#pragma once

#include <cstdint>

#include "puppet/core/io/ISerializableV2.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class ModelContext;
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

    // True when a full setup is due or a parameter of this item changed since the last update.
    bool checkParamUpdated(ModelContext& ctx) const;
    // Finds each parameter's pivot index and blend factor (kept in its ParamPivots) from the
    // current values; sets *outsideRange when a value lies beyond the pivots (the caller clears
    // it first). Returns how many parameters lie strictly between two pivots.
    int calcPivotValue(ModelContext& ctx, bool* outsideRange) const;
    // Writes the corner table (combination numbers, 0xFFFF after the last) and the factors of
    // the parameters between pivots (-1 after the last) for `count` such parameters. At most
    // MAX_BLEND_PARAMS of them are blended: beyond that a warning is printed and the others are
    // held at their lower pivot. Returns the number of factors written.
    int calcPivotIndexies(unsigned short* table, float* tArray, int count) const;

    // The corner table holds 2^MAX_BLEND_PARAMS corners.
    static constexpr int MAX_BLEND_PARAMS = 6;
    static constexpr int MAX_CORNERS = 1 << MAX_BLEND_PARAMS;

    RtVector<ParamPivots*>* pivotsByParam = nullptr;
};

}  // namespace puppet
