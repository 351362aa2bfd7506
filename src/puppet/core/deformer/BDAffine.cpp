/*
 * Loads a rotation deformer in stream order: the base fields, the pivots, one frame per pivot
 * combination and, from format version 10, the opacities.
 */
#include "puppet/core/deformer/BDAffine.h"

#include "puppet/core/deformer/AffineEnt.h"
#include "puppet/core/io/BReader.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet {

void BDAffine::readV2(BReader& reader, MemoryParam* memory) {
    IBaseData::readV2(reader, memory);
    pivotManager = reader.readClassField<PivotManager>(memory, MocKind::PivotManager,
                                                       "rotation deformer: pivots");
    affines = reader.readListField<AffineEnt>(memory, kindBit(MocKind::AffineEnt),
                                              "rotation deformer: frames");
    // With no opacity list, setupInterpolate uses 1 for every combination.
    if (reader.getFormatVersion() >= 10)
        opacityPerCombination = reader.readArrayFloatAsVector(memory);
}

}  // namespace puppet
