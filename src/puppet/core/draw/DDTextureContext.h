#pragma once

#include <cstdint>

#include "puppet/core/draw/IDrawContext.h"

namespace puppet {

class DDTexture;

// A textured mesh's state: its blended points and, with a parent deformer, the points mapped
// into the canvas. Both arrays are made once at init in the model context's graphics memory.
class DDTextureContext : public IDrawContext {
  public:
    explicit DDTextureContext(IDrawData* source) : IDrawContext(source) {}

    int parentDeformerIndex = -2;  // -2: not looked up yet; -1: not found
    float* blendedPoints = nullptr;
    float* transformedPoints = nullptr;  // only with a parent
    // The points drawing uses this frame.
    float* drawPoints = nullptr;
    // This update's points were already mapped through the parent while they were blended.
    bool pointsMapped = false;
    // Updates in a row without a parameter change (saturates at 255).
    uint8_t unchangedFrames = 0;
};

}  // namespace puppet
