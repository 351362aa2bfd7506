/*
 * Blends a deformer's opacity over its pivots; without opacities or pivots the context gets 1 and
 * outsideRange stays as the caller set it.
 */
#include "puppet/core/context/IBaseContext.h"
#include "puppet/core/deformer/IBaseData.h"
#include "puppet/core/param/UtInterpolate.h"

namespace puppet {

void IBaseData::interpolateOpacity(ModelContext& ctx, PivotManager* pivots, IBaseContext* context,
                                   bool* outsideRange) {
    if (opacityPerCombination && pivots) {
        context->blendedOpacity =
            UtInterpolate::interpolateFloat(ctx, *pivots, outsideRange, *opacityPerCombination);
    } else {
        context->blendedOpacity = 1.0f;
    }
}

}  // namespace puppet
