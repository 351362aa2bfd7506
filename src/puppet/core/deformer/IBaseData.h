#pragma once

#include "puppet/core/io/ISerializableV2.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class BaseDataID;
class IBaseContext;
class ModelContext;
class PivotManager;

// A deformer: maps the points of the meshes and deformers attached to it into its parent's
// space. This holds what the file gives every deformer; the two kinds add their own data.
class IBaseData : public ISerializableV2 {
  public:
    static constexpr int TYPE_BD_AFFINE = 1;
    static constexpr int TYPE_BD_BOXGRID = 2;

    // Reads the part common to both kinds: the deformer's id and its parent's.
    void readV2(BReader& reader, MemoryParam* memory) override;
    virtual int getType() const = 0;

    // The per-model state of this deformer (owned by the model context).
    virtual IBaseContext* init(ModelContext& ctx) = 0;
    // Blends this update's frame or grid from the pivots (skipped when no parameter changed).
    virtual void setupInterpolate(ModelContext& ctx, IBaseContext* context) = 0;
    // Carries the blended frame or grid into the canvas through the parent; every update.
    virtual void setupTransform(ModelContext& ctx, IBaseContext* context) = 0;
    // Maps points of this deformer's local space into its parent's space: point i is read from
    // src[k], src[k + 1] and written to dst[k], dst[k + 1] for k = ptOffset + i·ptStep.
    virtual void transformPoints(ModelContext& ctx, IBaseContext* context, const float* src,
                                 float* dst, int numPoints, int ptOffset, int ptStep) = 0;
    // The context's blended opacity from the per-combination opacities (1 without them).
    void interpolateOpacity(ModelContext& ctx, PivotManager* pivots, IBaseContext* context,
                            bool* outsideRange);

    // True when the deformer is attached to another deformer rather than to the canvas.
    bool needTransform() const;
    BaseDataID* getBaseDataID() const { return baseDataID; }
    BaseDataID* getTargetBaseDataID() const { return parentDeformerID; }

    BaseDataID* baseDataID = nullptr;
    // Null or "DST_BASE": the model canvas.
    BaseDataID* parentDeformerID = nullptr;
    // One opacity per pivot combination; null in files before version 10.
    RtVector<float>* opacityPerCombination = nullptr;
};

}  // namespace puppet
