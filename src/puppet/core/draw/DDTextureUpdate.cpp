// The textured mesh at run time: draw order, opacity and points blended over the pivots, and
// the points carried into the canvas through the parent deformer.

#include <cstring>

#include "puppet/core/context/IBaseContext.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/deformer/IBaseData.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/draw/DDTextureContext.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/model/PivotManager.h"
#include "puppet/core/param/UtInterpolate.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

void IDrawData::setupInterpolate(ModelContext& ctx, IDrawContext* context) {
    bool outside = false;
    UtInterpolate::Corners c = UtInterpolate::findCorners(ctx, *pivotManager, &outside);
    context->outsideRange = outside;
    context->drawOrder = UtInterpolate::blendInt(c, ordersPerCombination->getPtr());
    if (!outside)
        context->blendedOpacity = UtInterpolate::blendFloat(c, opacityPerCombination->getPtr());
}

IDrawContext* DDTexture::init(ModelContext& ctx) {
    MemoryParam* memory = ctx.getMemoryParam();
    auto* context = new (memory) DDTextureContext(this);
    size_t bytes = sizeof(float) * 2 * size_t(numPoints > 0 ? numPoints : 0);
    // Vertex arrays are made once here and reused every frame.
    int previous = memory->setAllocType(1);
    context->blendedPoints = static_cast<float*>(UtMemory::malloc_exe(memory, bytes));
    std::memset(context->blendedPoints, 0, bytes);
    if (needTransform()) {
        context->transformedPoints = static_cast<float*>(UtMemory::malloc_exe(memory, bytes));
        std::memset(context->transformedPoints, 0, bytes);
    }
    memory->setAllocType(previous);
    context->drawPoints =
        context->transformedPoints ? context->transformedPoints : context->blendedPoints;
    return context;
}

namespace {

// The parent deformer when it can map this update's points: found, available, inside its range.
bool mappableParent(const DDTexture& mesh, ModelContext& ctx, DDTextureContext* context,
                    IBaseData** parent, IBaseContext** parentContext) {
    if (!mesh.needTransform()) return false;
    if (context->parentDeformerIndex == -2)
        context->parentDeformerIndex = ctx.getBaseDataIndex(mesh.parentDeformerID);
    int index = context->parentDeformerIndex;
    if (index < 0) return false;
    *parent = ctx.getBaseData(index);
    *parentContext = ctx.getBaseContext(index);
    return *parent && (*parentContext)->available && !(*parentContext)->outsideRange;
}

}  // namespace

void DDTexture::setupInterpolate(ModelContext& ctx, IDrawContext* base) {
    auto* context = static_cast<DDTextureContext*>(base);
    if (pivotManager->checkParamUpdated(ctx)) {
        context->unchangedFrames = 0;
    } else {
        if (context->unchangedFrames < 255) ++context->unchangedFrames;
        return;  // order, opacity and points stay as the last update left them
    }
    // The common part (order, opacity) and the points blend over the same corners.
    bool outside = false;
    UtInterpolate::Corners c = UtInterpolate::findCorners(ctx, *pivotManager, &outside);
    context->outsideRange = outside;
    context->drawOrder = UtInterpolate::blendInt(c, ordersPerCombination->getPtr());
    if (outside) return;
    context->blendedOpacity = UtInterpolate::blendFloat(c, opacityPerCombination->getPtr());
    float* const* shapes = pointsPerCombination->getPtr();
    IBaseData* parent = nullptr;
    IBaseContext* q = nullptr;
    if (!mappableParent(*this, ctx, context, &parent, &q)) {
        UtInterpolate::blendPoints(c, numPoints, shapes, context->blendedPoints, 0, 2);
        return;
    }
    // Blend and map stretch by stretch: the mapping's arithmetic then runs while the next
    // stretch of key shapes streams in, instead of after all of them.
    constexpr int STRETCH = 128;
    for (int first = 0; first < numPoints; first += STRETCH) {
        int count = numPoints - first < STRETCH ? numPoints - first : STRETCH;
        float* blended = context->blendedPoints + 2 * first;
        UtInterpolate::blendPointRange(c, shapes, first, count, blended);
        parent->transformPoints(ctx, q, blended, context->transformedPoints + 2 * first, count, 0,
                                2);
    }
    context->pointsMapped = true;
}

void DDTexture::setupTransform(ModelContext& ctx, IDrawContext* base) {
    auto* context = static_cast<DDTextureContext*>(base);
    if (!context->outsideRange && needTransform()) {
        if (context->parentDeformerIndex == -2)
            context->parentDeformerIndex = ctx.getBaseDataIndex(parentDeformerID);
        int index = context->parentDeformerIndex;
        if (index < 0) {
            UtDebug::println("Target BaseData[%s] is not available.", parentDeformerID->c_str());
            context->available = false;
        } else {
            IBaseData* parent = ctx.getBaseData(index);
            IBaseContext* q = ctx.getBaseContext(index);
            // A parent that could not map this update (missing or outside its own parent, or
            // outside its range) leaves nothing to draw from: its points were not written.
            if (!parent || !q->available || q->outsideRange) {
                context->available = false;
            } else {
                // Points already mapped stay valid while neither they nor the mapping changed.
                bool stale =
                    context->unchangedFrames == 0 || q->mappingChanged || !context->available;
                if (stale && !context->pointsMapped) {
                    parent->transformPoints(ctx, q, context->blendedPoints,
                                            context->transformedPoints, numPoints, 0, 2);
                }
                context->available = true;
            }
            context->baseOpacity = q->combinedOpacity;
        }
    }
    context->pointsMapped = false;
    context->drawPoints = needTransform() ? context->transformedPoints : context->blendedPoints;
}

}  // namespace puppet
