/*
 * Reads the pivots each parameter contributes to an item and counts their combinations.
 * ParamPivots checks its own record and sets pivotValues only once the checks have passed; the
 * manager multiplies the pivot counts.
 */
#include "puppet/core/model/PivotManager.h"

#include "puppet/core/id/ParamID.h"
#include "puppet/core/io/BReader.h"

namespace puppet {

void ParamPivots::readV2(BReader& reader, MemoryParam* memory) {
    paramID = reader.readIdField<ParamID>(memory, MocKind::ParamID, "pivots: parameter id", false);
    pivotCount = reader.readInt();
    MocObject values = reader.readObjectEntry(memory);
    if (reader.hasFailed()) return;
    const char* name = paramID ? paramID->c_str() : "?";
    if (values.kind != MocKind::FloatArray) {
        reader.fail("pivots of parameter \"%.100s\": expected a float array, found a %s", name,
                    mocKindName(values.kind));
        return;
    }
    if (pivotCount < 1 || values.count != pivotCount) {
        reader.fail("pivots of parameter \"%.100s\": pivot count %d with %d values", name,
                    pivotCount, values.count);
        return;
    }
    pivotValues = static_cast<float*>(values.ptr);
}

void PivotManager::readV2(BReader& reader, MemoryParam* memory) {
    pivotsByParam = reader.readListField<ParamPivots>(memory, kindBit(MocKind::ParamPivots),
                                                      "pivot manager: parameters");
}

int64_t PivotManager::getCombinationCount(int64_t limit) const {
    int64_t n = 1;
    if (!pivotsByParam) return n;
    for (const ParamPivots* p : *pivotsByParam) {
        if (!p || p->pivotCount < 1) return -1;
        // Pivot counts of 3 and 4 give 12 combinations. Testing after each factor keeps the 64-bit
        // product from overflowing: with the default limit, n is below 2^31 before it is
        // multiplied by another 32-bit count.
        n *= p->pivotCount;
        if (n > limit) return -1;
    }
    return n;
}

}  // namespace puppet
