#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class IBaseData;

// The per-model state of one deformer, made by the deformer's init and owned by the model
// context: what this update produced and whether its children can use it.
class IBaseContext : public RtObject {
  public:
    explicit IBaseContext(IBaseData* source) : sourceData(source) {}

    IBaseData* getSrcPtr() const { return sourceData; }
    bool isOutsideParam() const { return outsideRange; }
    bool isAvailable() const { return available; }

    IBaseData* sourceData;
    int ownerPartIndex = 0;
    // Some parameter lies beyond the deformer's pivots.
    bool outsideRange = false;
    // The deformer produced a valid mapping this update.
    bool available = true;
    // The mapping may differ from the last update's (its own blend or a parent's changed), so
    // the points mapped through it must be mapped again. Unchanged chains skip that work.
    bool mappingChanged = true;
    // Scale of the deformer's frame in canvas units, accumulated over the parents.
    float canvasScale = 1.0f;
    float blendedOpacity = 1.0f;
    // Own opacity times all parents' opacities.
    float combinedOpacity = 1.0f;
};

}  // namespace puppet
