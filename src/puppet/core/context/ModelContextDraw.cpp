// The model context's draw loop: the masks of this frame, then every mesh in painting order.

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/draw/IDrawData.h"
#include "puppet/core/gl/ClippingManagerOpenGL.h"
#include "puppet/core/gl/DrawParam_OpenGLES2.h"

namespace puppet {

void ModelContext::draw(DrawParam& dp) {
    // Masks need the GL draw parameters; another kind of DrawParam draws unclipped.
    if (clippingManager) {
        if (auto* gl = dynamic_cast<DrawParam_OpenGLES2*>(&dp)) {
            dp.setupDraw();
            clippingManager->setupClip(*this, gl);
        }
    }
    dp.setupDraw();
    forEachMeshToPaint([&](int i) { (*meshList)[i]->draw(dp, *this, (*meshContexts)[i]); });
    dp.finishDraw();
}

}  // namespace puppet
