#pragma once

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/type/RtRect.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class ClippingManagerOpenGL;
class DrawDataID;
class MemoryParam;
class ModelContext;

// A mesh that a clip set masks.
class ClippedDrawContext : public RtObject {
  public:
    ClippedDrawContext(DrawDataID* id, int index) : drawDataId(id), drawDataIndex(index) {}

    DrawDataID* drawDataId;
    int drawDataIndex;
};

// One distinct set of clipping meshes, shared by every mesh that names the same set (in any
// order): where its mask lives in the shared mask texture this frame and the matrices that map
// model units onto that place.
class ClipContext : public RtObject {
  public:
    ClipContext(MemoryParam* memory, ClippingManagerOpenGL* manager, ModelContext& ctx,
                RtVector<DrawDataID*>* clipIds);
    ~ClipContext() override;
    ClipContext(const ClipContext&) = delete;
    ClipContext& operator=(const ClipContext&) = delete;

    void addClippedDrawData(DrawDataID* id, int meshIndex);
    // Same number of identifiers and every identifier of `ids` present.
    bool isSameSet(const RtVector<DrawDataID*>* ids) const;

    RtVector<DrawDataID*>* clipIDList;  // shared with the first mesh that named the set
    RtVector<int>* maskMeshIndices;     // -1 for an identifier that names no mesh
    RtVector<ClippedDrawContext*>* clippedMeshList;
    bool isUsing = false;
    int maskChannel = 0;
    RtRectF layoutBounds;   // in the mask texture's 0-1 space
    RtRectF clippedBounds;  // model units
    float matrixForMask[16];
    float matrixForDraw[16];
    ClippingManagerOpenGL* owner;
};

}  // namespace puppet
