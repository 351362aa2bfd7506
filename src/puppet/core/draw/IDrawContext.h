#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class IDrawData;
class ClipContext;

// The per-model state of one mesh, made by the mesh's init and owned by the model context.
class IDrawContext : public RtObject {
  public:
    explicit IDrawContext(IDrawData* source) : sourceData(source) {}

    IDrawData* getSrcPtr() const { return sourceData; }
    bool isOutsideParam() const { return outsideRange; }
    bool isAvailable() const { return available; }

    // Results of this update.
    int drawOrder = 0;
    float blendedOpacity = 1.0f;
    bool outsideRange = false;
    // Copied from the part just before drawing.
    float partsOpacity = 1.0f;
    // The parent deformer delivered points this update.
    bool available = true;
    // The parent deformer's combined opacity.
    float baseOpacity = 1.0f;
    // The clipping set that masks this mesh, or null (set by drawing).
    ClipContext* clipContext = nullptr;
    IDrawData* sourceData;
    int ownerPartIndex = 0;
};

}  // namespace puppet
