#pragma once

#include "puppet/core/io/ISerializableV2.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class BaseDataID;

// A deformer: maps the points of the meshes and deformers attached to it into its parent's
// space. This holds what the file gives every deformer; the two kinds add their own data.
class IBaseData : public ISerializableV2 {
  public:
    static constexpr int TYPE_BD_AFFINE = 1;
    static constexpr int TYPE_BD_BOXGRID = 2;

    // Reads the part common to both kinds: the deformer's id and its parent's.
    void readV2(BReader& reader, MemoryParam* memory) override;
    virtual int getType() const = 0;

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
