#pragma once

#include "puppet/core/context/IBaseContext.h"

namespace puppet {

class IBaseData;

// A warp deformer's state: this update's blended grid and, when the warp hangs on a parent, the
// grid carried into the parent's space. Both arrays live in the model context's memory.
class BDBoxGridContext : public IBaseContext {
  public:
    explicit BDBoxGridContext(IBaseData* source) : IBaseContext(source) {}

    int parentDeformerIndex = -2;  // -2: not looked up yet; -1: not found
    float* blendedPoints = nullptr;
    float* transformedPoints = nullptr;  // only with a parent
};

}  // namespace puppet
