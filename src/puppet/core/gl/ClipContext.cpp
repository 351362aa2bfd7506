/*
 * Records which meshes form a mask and which meshes it clips, resolving the mask identifiers to
 * mesh indices once so that the mask pass needs no lookup by name.
 */
#include "puppet/core/gl/ClipContext.h"

#include "puppet/core/context/ModelContext.h"

namespace puppet {

ClipContext::ClipContext(MemoryParam* memory, ClippingManagerOpenGL* manager, ModelContext& ctx,
                         RtVector<DrawDataID*>* clipIds)
    : clipIDList(clipIds),
      maskMeshIndices(new (memory) RtVector<int>(memory, clipIds->size())),
      clippedMeshList(new (memory) RtVector<ClippedDrawContext*>(memory)),
      owner(manager) {
    for (DrawDataID* id : *clipIds) maskMeshIndices->push_back(ctx.getDrawDataIndex(id));
    // Indices 0, 5, 10 and 15 are the diagonal, so both matrices start as identity.
    for (int i = 0; i < 16; ++i) matrixForMask[i] = matrixForDraw[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

ClipContext::~ClipContext() {
    // The entries are owned here; clipIDList is borrowed from a mesh and is left alone.
    for (ClippedDrawContext* c : *clippedMeshList) delete c;
    delete clippedMeshList;
    delete maskMeshIndices;
}

void ClipContext::addClippedDrawData(DrawDataID* id, int meshIndex) {
    MemoryParam* memory = clippedMeshList->getMemoryParam();
    clippedMeshList->push_back(new (memory) ClippedDrawContext(id, meshIndex));
}

bool ClipContext::isSameSet(const RtVector<DrawDataID*>* ids) const {
    // {A, B} matches {B, A}, while {A} against {A, B} already fails on size.
    if (ids->size() != clipIDList->size()) return false;
    for (DrawDataID* id : *ids) {
        bool found = false;
        for (DrawDataID* own : *clipIDList) found = found || own == id;
        if (!found) return false;
    }
    return true;
}

}  // namespace puppet
