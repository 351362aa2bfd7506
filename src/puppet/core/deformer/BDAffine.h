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

    PivotManager* pivotManager = nullptr;
    // One frame per pivot combination.
    RtVector<AffineEnt*>* affines = nullptr;
};

}  // namespace puppet
