/*
 * Loads an alternative set of meshes and deformers and later hands it to a part. The stream holds
 * the id, then the meshes, then the deformers, so the reads must keep that order.
 */
#include "puppet/core/model/AvatarPartsItem.h"

#include "puppet/core/deformer/IBaseData.h"
#include "puppet/core/draw/IDrawData.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/io/BReader.h"
#include "puppet/core/model/PartsData.h"

namespace puppet {

void AvatarPartsItem::readV2(BReader& reader, MemoryParam* memory) {
    partsID =
        reader.readIdField<PartsDataID>(memory, MocKind::PartsDataID, "avatar part: id", false);
    meshList =
        reader.readListField<IDrawData>(memory, kindBit(MocKind::DDTexture), "avatar part: meshes");
    deformerList = reader.readListField<IBaseData>(
        memory, kindBit(MocKind::BDAffine) | kindBit(MocKind::BDBoxGrid), "avatar part: deformers");
}

void AvatarPartsItem::replacePartsData(PartsData* part) {
    if (!part) return;
    part->setBaseData(deformerList);
    part->setDrawData(meshList);
    // The part owns the lists from here on, so an item can supply its content once.
    deformerList = nullptr;
    meshList = nullptr;
}

}  // namespace puppet
