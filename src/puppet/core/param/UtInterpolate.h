#pragma once

#include "puppet/core/type/RtVector.h"

namespace puppet {

class ModelContext;
class PivotManager;

// Blends an item's per-pivot-combination data at the current parameter values: each routine
// finds the pivots (PivotManager::calcPivotValue), builds the corner table in the context's
// scratch space and blends the corners multilinearly, the first parameter fastest.
//
// Items that blend several things at once (a mesh's order, opacity and points) find the corners
// once with `findCorners` and blend each with the `blend*` routines, which is what the public
// routines do for a single value.
class UtInterpolate {
  public:
    static int interpolateInt(ModelContext& ctx, PivotManager& pivots, bool* outsideRange,
                              RtVector<int>& values);
    static float interpolateFloat(ModelContext& ctx, PivotManager& pivots, bool* outsideRange,
                                  RtVector<float>& values);
    // Point i goes to dst[ptOffset + i·ptStep] and the next float.
    static void interpolatePoints(ModelContext& ctx, PivotManager& pivots, bool* outsideRange,
                                  int numPoints, RtVector<float*>& pointsPerCombination, float* dst,
                                  int ptOffset, int ptStep);

    // The corners of one blend: 2^count combination numbers and `count` factors (the
    // parameters between pivots), living in the context's scratch tables until the next item.
    struct Corners {
        const unsigned short* table;
        const float* factors;
        int count;
    };
    static Corners findCorners(ModelContext& ctx, PivotManager& pivots, bool* outsideRange);

    // Draw orders: each blend along one axis is truncated toward zero before the next.
    static int blendInt(const Corners& c, const int* values);
    static float blendFloat(const Corners& c, const float* values);
    static void blendPoints(const Corners& c, int numPoints, float* const* pointsPerCombination,
                            float* dst, int ptOffset, int ptStep);

    // Points first .. first + count - 1 of the flat layout (offset 0, step 2) into dst, which
    // points at the first of them: lets a caller map each stretch while it is still in cache.
    static void blendPointRange(const Corners& c, float* const* pointsPerCombination, int first,
                                int count, float* dst);

    // The weight of every corner: the product over the factors of t (bit set) or 1 - t.
    static void cornerWeights(const Corners& c, float* weights);
};

}  // namespace puppet
