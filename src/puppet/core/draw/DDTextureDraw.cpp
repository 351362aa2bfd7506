// The textured mesh's draw: its triangles with this update's points and opacity.

#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/draw/DDTextureContext.h"
#include "puppet/core/gl/DrawParam.h"

namespace puppet {

void DDTexture::draw(DrawParam& dp, ModelContext&, IDrawContext* base) {
    auto* context = static_cast<DDTextureContext*>(base);
    // Outside the range setupInterpolate leaves the old opacity and points in the context, so they
    // must not be drawn.
    if (context->outsideRange) return;
    if (textureNo < 0) textureNo = 1;
    // With 0.5 blended, 0.8 from the part and 0.5 from the parent, the mesh is drawn at 0.2.
    float opacity = context->blendedOpacity * context->partsOpacity * context->baseOpacity;
    dp.setClipBufPre_clipContextForDraw(context->clipContext);
    dp.setCulling(culling);
    dp.setpCurrentDrawDataID(drawDataID);
    dp.drawTexture(textureNo, 3 * triangleCount, numPoints, indexArray, context->drawPoints,
                   uvCoords, opacity, compositionMode);
}

}  // namespace puppet
