/*
 * Creates a part's per-model state in the context's memory, with opacity 1 for a visible part and
 * 0 for a hidden or null one.
 */
#include "puppet/core/model/PartsDataContext.h"

#include "puppet/core/context/ModelContext.h"
#include "puppet/core/model/PartsData.h"

namespace puppet {

PartsDataContext::PartsDataContext(PartsData* source)
    : partsOpacity(source && source->isVisible() ? 1.0f : 0.0f), sourceData(source) {}

PartsDataContext* PartsData::init(ModelContext& ctx) {
    return new (ctx.getMemoryParam()) PartsDataContext(this);
}

}  // namespace puppet
