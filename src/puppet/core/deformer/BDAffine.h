#pragma once

#include "puppet/core/deformer/IBaseData.h"

namespace puppet {

class PivotManager;
class AffineEnt;

// The rotation deformer: a local frame interpolated over the pivots of its parameters.
class BDAffine : public IBaseData {
  public:
    void readV2(BReader& reader, MemoryParam* memory) override;
    int getType() const override { return TYPE_BD_AFFINE; }

    IBaseContext* init(ModelContext& ctx) override;
    void setupInterpolate(ModelContext& ctx, IBaseContext* context) override;
    void setupTransform(ModelContext& ctx, IBaseContext* context) override;
    void transformPoints(ModelContext& ctx, IBaseContext* context, const float* src, float* dst,
                         int numPoints, int ptOffset, int ptStep) override;

    PivotManager* pivotManager = nullptr;
    // One frame per pivot combination.
    RtVector<AffineEnt*>* affines = nullptr;
};

}  // namespace puppet
