#pragma once

#include "puppet/core/context/IBaseContext.h"
#include "puppet/core/deformer/AffineEnt.h"

namespace puppet {

// A rotation deformer's state: this update's blended frame and, when the deformer hangs on a
// parent, the same frame carried into the canvas.
class BDAffineContext : public IBaseContext {
  public:
    explicit BDAffineContext(IBaseData* source) : IBaseContext(source) {}
    ~BDAffineContext() override {
        delete blendedFrame;
        delete canvasFrame;
    }
    BDAffineContext(const BDAffineContext&) = delete;
    BDAffineContext& operator=(const BDAffineContext&) = delete;

    int parentDeformerIndex = -2;  // -2: not looked up yet; -1: not found
    AffineEnt* blendedFrame = nullptr;
    AffineEnt* canvasFrame = nullptr;  // only with a parent
};

}  // namespace puppet
