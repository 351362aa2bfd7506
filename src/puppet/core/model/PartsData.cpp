/*
 * Loads a part's fields, creates its empty lists, and replaces or extends them. readV2 takes the
 * fields in stream order, so its reads can't be reordered; the id comes before the lists, which
 * lets their field labels carry the part's name. The setters take over the list they are given,
 * while the add methods create a missing list on demand.
 */
#include "puppet/core/model/PartsData.h"

#include <cstdio>

#include "puppet/core/deformer/IBaseData.h"
#include "puppet/core/draw/IDrawData.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/io/BReader.h"

namespace puppet {

int PartsData::instanceCount = 0;

void PartsData::readV2(BReader& reader, MemoryParam* memory) {
    flag = reader.readBit();
    visible = reader.readBit();
    partsID = reader.readIdField<PartsDataID>(memory, MocKind::PartsDataID, "part: id", false);
    const char* name = partsID ? partsID->c_str() : "?";
    deformerList = reader.readListField<IBaseData>(
        memory, kindBit(MocKind::BDAffine) | kindBit(MocKind::BDBoxGrid),
        MocField("part", name, "deformers"));
    meshList = reader.readListField<IDrawData>(memory, kindBit(MocKind::DDTexture),
                                               MocField("part", name, "meshes"));
}

void PartsData::initDirect(MemoryParam* memory) {
    deformerList = new (memory) RtVector<IBaseData*>(memory);
    meshList = new (memory) RtVector<IDrawData*>(memory);
}

void PartsData::setBaseData(RtVector<IBaseData*>* list) {
    // Passing the list already held must leave it alone: deleting it first would store a dangling
    // pointer.
    if (deformerList && deformerList != list) {
        for (IBaseData* d : *deformerList) delete d;
        delete deformerList;
    }
    deformerList = list;
}

void PartsData::setDrawData(RtVector<IDrawData*>* list) {
    if (meshList && meshList != list) {
        for (IDrawData* m : *meshList) delete m;
        delete meshList;
    }
    meshList = list;
}

void PartsData::addBaseData(IBaseData* deformer) {
    // A part neither read nor initialised has no list yet, so the first add creates one in the
    // temporary memory.
    if (!deformerList)
        deformerList =
            new (UtMemory::tmpMemoryParam) RtVector<IBaseData*>(UtMemory::tmpMemoryParam);
    deformerList->push_back(deformer);
}

void PartsData::addDrawData(IDrawData* mesh) {
    if (!meshList)
        meshList = new (UtMemory::tmpMemoryParam) RtVector<IDrawData*>(UtMemory::tmpMemoryParam);
    meshList->push_back(mesh);
}

}  // namespace puppet
