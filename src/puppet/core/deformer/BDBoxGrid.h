#pragma once

#include "puppet/core/deformer/IBaseData.h"

namespace puppet {

class PivotManager;

// The warp deformer: a grid of divX × divY cells whose points are interpolated over pivots.
class BDBoxGrid : public IBaseData {
  public:
    void readV2(BReader& reader, MemoryParam* memory) override;
    int getType() const override { return TYPE_BD_BOXGRID; }

    IBaseContext* init(ModelContext& ctx) override;
    void setupInterpolate(ModelContext& ctx, IBaseContext* context) override;
    void setupTransform(ModelContext& ctx, IBaseContext* context) override;
    void transformPoints(ModelContext& ctx, IBaseContext* context, const float* src, float* dst,
                         int numPoints, int ptOffset, int ptStep) override;

    // (divX + 1)·(divY + 1); point (i, j) is number i + j·(divX + 1).
    int getNumPts() const { return (divX + 1) * (divY + 1); }

    int divX = 0;
    int divY = 0;
    PivotManager* pivotManager = nullptr;
    // One array of getNumPts() x, y pairs per pivot combination.
    RtVector<float*>* pointsPerCombination = nullptr;
};

}  // namespace puppet
