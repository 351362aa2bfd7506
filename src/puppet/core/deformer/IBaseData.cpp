/*
 * Reads the two ids common to all deformers, its own and then its parent's, and tells from the
 * parent whether points need a further mapping.
 */
#include "puppet/core/deformer/IBaseData.h"

#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/io/BReader.h"

namespace puppet {

void IBaseData::readV2(BReader& reader, MemoryParam* memory) {
    baseDataID = reader.readIdField<BaseDataID>(memory, MocKind::BaseDataID, "deformer: id", false);
    parentDeformerID =
        reader.readIdField<BaseDataID>(memory, MocKind::BaseDataID, "deformer: parent id", true);
}

bool IBaseData::needTransform() const {
    return parentDeformerID && parentDeformerID != BaseDataID::DST_BASE_ID();
}

}  // namespace puppet
