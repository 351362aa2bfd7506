// The rotation deformer at run time: its frame blended over the pivots, carried into the canvas
// through its parent, and the mapping of its children's points.

#include <cmath>

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/deformer/AffineEnt.h"
#include "puppet/core/deformer/BDAffine.h"
#include "puppet/core/deformer/BDAffineContext.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/model/PivotManager.h"
#include "puppet/core/param/UtInterpolate.h"
#include "puppet/core/util/UtDebug.h"
#include "puppet/core/util/UtMath.h"

namespace puppet {

IBaseContext* BDAffine::init(ModelContext& ctx) {
    MemoryParam* memory = ctx.getMemoryParam();
    auto* context = new (memory) BDAffineContext(this);
    context->blendedFrame = new (memory) AffineEnt();
    // The canvas frame exists only with a parent; transformPoints tests this pointer to choose
    // which frame to apply.
    if (needTransform()) context->canvasFrame = new (memory) AffineEnt();
    return context;
}

void BDAffine::setupInterpolate(ModelContext& ctx, IBaseContext* base) {
    auto* context = static_cast<BDAffineContext*>(base);
    // With no parameter change the last blended frame, opacity and range flag stay valid. The
    // changed flag must still be cleared, since setupTransform may have set it from the parent in
    // the previous update.
    if (!pivotManager->checkParamUpdated(ctx)) {
        context->mappingChanged = false;
        return;
    }
    context->mappingChanged = true;
    bool outside = false;
    UtInterpolate::Corners c = UtInterpolate::findCorners(ctx, *pivotManager, &outside);
    context->outsideRange = outside;
    // Opacity and frame share the corners found once.
    context->blendedOpacity = opacityPerCombination
                                  ? UtInterpolate::blendFloat(c, opacityPerCombination->getPtr())
                                  : 1.0f;

    AffineEnt* const* frames = affines->getPtr();
    AffineEnt& out = *context->blendedFrame;
    const AffineEnt& first = *frames[c.table[0]];
    // With no parameter to blend, the single corner's frame is copied whole, mirror flags
    // included.
    if (c.count == 0) {
        out.init(first);
        return;
    }
    // Each blended parameter doubles the corners: two parameters give 1 << 2 = 4 frames to gather.
    int corners = 1 << c.count;
    float field[5][PivotManager::MAX_CORNERS];
    for (int k = 0; k < corners; ++k) {
        const AffineEnt& e = *frames[c.table[k]];
        field[0][k] = e.originX;
        field[1][k] = e.originY;
        field[2][k] = e.scaleX;
        field[3][k] = e.scaleY;
        field[4][k] = e.rotationDeg;
    }
    // The fields are gathered in corner order, so they blend through an identity table.
    unsigned short identity[PivotManager::MAX_CORNERS + 1];
    // c.table holds frame numbers, while field is indexed by corner. If the table is {4, 5}, frame
    // 4's originX sits in field[0][0], so blending through c.table would read field[0][4] instead.
    for (int k = 0; k < corners; ++k) identity[k] = static_cast<unsigned short>(k);
    UtInterpolate::Corners direct{identity, c.factors, c.count};
    out.originX = UtInterpolate::blendFloat(direct, field[0]);
    out.originY = UtInterpolate::blendFloat(direct, field[1]);
    out.scaleX = UtInterpolate::blendFloat(direct, field[2]);
    out.scaleY = UtInterpolate::blendFloat(direct, field[3]);
    out.rotationDeg = UtInterpolate::blendFloat(direct, field[4]);
    // Flags cannot be blended, so the first corner's are taken, and a mirror switches at once
    // rather than gradually.
    out.reflectX = first.reflectX;
    out.reflectY = first.reflectY;
}

namespace {

// Where a small step from `o` along `d` points after the parent's mapping; `out` keeps its
// value when every step maps to the same point.
void getDirectionOnDst(ModelContext& ctx, IBaseData* parent, IBaseContext* parentContext,
                       const float* o, const float* d, float* out) {
    float mappedOrigin[2];
    parent->transformPoints(ctx, parentContext, o, mappedOrigin, 1, 0, 2);
    float s = 1.0f;
    // Tries the full step forward, then backward, then a step ten times shorter, for up to ten
    // lengths. A mapping that is flat at one length or on one side can still yield a direction.
    for (int attempt = 0; attempt < 10; ++attempt) {
        float step[2] = {o[0] + s * d[0], o[1] + s * d[1]};
        float q[2];
        parent->transformPoints(ctx, parentContext, step, q, 1, 0, 2);
        float dx = q[0] - mappedOrigin[0], dy = q[1] - mappedOrigin[1];
        if (dx != 0 || dy != 0) {
            out[0] = dx;
            out[1] = dy;
            return;
        }
        step[0] = o[0] - s * d[0];
        step[1] = o[1] - s * d[1];
        parent->transformPoints(ctx, parentContext, step, q, 1, 0, 2);
        dx = q[0] - mappedOrigin[0];
        dy = q[1] - mappedOrigin[1];
        if (dx != 0 || dy != 0) {
            // The backward step went against d, so its difference is negated to point the same way
            // as a forward one.
            out[0] = -dx;
            out[1] = -dy;
            return;
        }
        s *= 0.1f;
    }
    UtDebug::print("failed to transform BDAffine\xEF\xBC\xBCn");
}

}  // namespace

// Needs the parent's setupTransform to have run earlier in the same update, because the parent's
// scale, opacity, flags and mapping are read here. The deformer order must therefore put parents
// first.
void BDAffine::setupTransform(ModelContext& ctx, IBaseContext* base) {
    auto* context = static_cast<BDAffineContext*>(base);
    context->available = true;
    // Without a parent the blended frame is already the canvas frame, so only scale and opacity
    // are passed on.
    if (!needTransform()) {
        context->canvasScale = context->blendedFrame->scaleX;
        context->combinedOpacity = context->blendedOpacity;
        return;
    }
    // The lookup runs once per context; a failed one stays -1 and leaves the deformer unavailable
    // on later updates too.
    if (context->parentDeformerIndex == -2)
        context->parentDeformerIndex = ctx.getBaseDataIndex(parentDeformerID);
    int index = context->parentDeformerIndex;
    if (index < 0) {
        UtDebug::println("Target BaseData[%s] is not available", parentDeformerID->c_str());
        context->available = false;
        return;
    }
    IBaseData* parent = ctx.getBaseData(index);
    if (!parent) {
        context->available = false;
        return;
    }
    IBaseContext* q = ctx.getBaseContext(index);
    // A moved parent shifts this frame even when its own parameters are unchanged. Setting the
    // flag here also passes the change on to this deformer's children.
    context->mappingChanged = context->mappingChanged || q->mappingChanged;
    if (context->mappingChanged) {
        const AffineEnt& frame = *context->blendedFrame;
        float origin[2] = {frame.originX, frame.originY};
        // The probe is sized for the parent's input space: a warp maps the unit square, so 0.1 is
        // a tenth of its height, while a rotation parent takes a longer step.
        float direction[2] = {0.0f, parent->getType() == TYPE_BD_AFFINE ? -10.0f : -0.1f};
        // Preset to the unmapped direction, so a failed probe leaves no turn and the frame keeps
        // its own rotation.
        float mapped[2] = {direction[0], direction[1]};
        getDirectionOnDst(ctx, parent, q, origin, direction, mapped);
        float angle = UtMath::getAngleNotAbs(direction, mapped);
        float mappedOrigin[2];
        parent->transformPoints(ctx, q, origin, mappedOrigin, 1, 0, 2);
        AffineEnt& canvas = *context->canvasFrame;
        canvas.originX = mappedOrigin[0];
        canvas.originY = mappedOrigin[1];
        // Copied without the parent's scale, which is accumulated in canvasScale below;
        // multiplying it in here as well would count it twice.
        canvas.scaleX = frame.scaleX;
        canvas.scaleY = frame.scaleY;
        canvas.rotationDeg = frame.rotationDeg - angle * UtMath::RAD_TO_DEG_F;
        canvas.reflectX = frame.reflectX;
        canvas.reflectY = frame.reflectY;
    }
    // Scale and opacity multiply down the chain: a parent canvasScale of 2 and a scaleX of 0.5
    // give 1.
    context->canvasScale = q->canvasScale * context->canvasFrame->scaleX;
    context->combinedOpacity = q->combinedOpacity * context->blendedOpacity;
    // A parent that is unavailable or outside its range disables this deformer, and through this
    // flag its descendants. Its own outsideRange stays separate, for its children to test.
    context->available = q->available && !q->outsideRange;
}

void BDAffine::transformPoints(ModelContext&, IBaseContext* base, const float* src, float* dst,
                               int numPoints, int ptOffset, int ptStep) {
    auto* context = static_cast<BDAffineContext*>(base);
    const AffineEnt& f = context->canvasFrame ? *context->canvasFrame : *context->blendedFrame;
    float r = f.rotationDeg * UtMath::DEG_TO_RAD_F;
    auto sinR = static_cast<float>(std::sin(double(r)));
    auto cosR = static_cast<float>(std::cos(double(r)));
    float s = context->canvasScale;
    float mx = f.reflectX ? -1.0f : 1.0f;
    float my = f.reflectY ? -1.0f : 1.0f;
    // The mirror acts on the local point before rotation and scale, and the origin is added last.
    // With 90 degrees, scale 2, no mirror and origin (100, 50), the point (10, 0) lands at about
    // (100, 70).
    float m00 = cosR * s * mx, m01 = -sinR * s * my;
    float m10 = sinR * s * mx, m11 = cosR * s * my;
    float ox = f.originX, oy = f.originY;
    // Counted in floats from the array start, not from ptOffset: 3 points with step 5 and offset 1
    // give end 15 and visit 1, 6 and 11.
    int end = numPoints * ptStep;
    int i = ptOffset;
    if (ptStep == 2) {
        // Two points per step in independent sums, which the compiler pairs into vector code.
        for (; i + 4 <= end; i += 4) {
            // Both points are loaded before anything is stored, so src and dst may be the same
            // array.
            float x0 = src[i], y0 = src[i + 1], x1 = src[i + 2], y1 = src[i + 3];
            dst[i] = m00 * x0 + m01 * y0 + ox;
            dst[i + 1] = m10 * x0 + m11 * y0 + oy;
            dst[i + 2] = m00 * x1 + m01 * y1 + ox;
            dst[i + 3] = m10 * x1 + m11 * y1 + oy;
        }
    }
    // Handles other strides and the odd point left by the paired loop: with 5 points at step 2, it
    // maps the one at index 8.
    for (; i < end; i += ptStep) {
        float x = src[i], y = src[i + 1];
        dst[i] = m00 * x + m01 * y + ox;
        dst[i + 1] = m10 * x + m11 * y + oy;
    }
}

}  // namespace puppet
