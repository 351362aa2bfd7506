/*
 * Builds a model inside arenas that it owns, so teardown releases pages instead of walking the
 * objects. Content comes either from readV2 or, for an empty model, from initDirect; both allocate
 * through the model's own memoryParam.
 */
#include "puppet/core/model/ModelImpl.h"

#include "puppet/core/io/BReader.h"
#include "puppet/core/memory/MemoryHolderFixed.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/model/ParamDefSet.h"
#include "puppet/core/model/PartsData.h"

namespace puppet {

int ModelImpl::instanceCount = 0;

// memoryParam is initialized last because it takes both holders. Its own block comes from the
// temporary memory, not the arenas, so the destructor has to delete it separately.
ModelImpl::ModelImpl()
    : holderMain(new MemoryHolderFixed("ModelImpl", RtAllocator::MAIN)),
      holderGPU(new MemoryHolderFixed("ModelImpl-GPU", RtAllocator::GPU)),
      memoryParam(new (UtMemory::tmpMemoryParam) MemoryParam(holderMain, holderGPU)) {
    ++instanceCount;
}

ModelImpl::~ModelImpl() {
    // The children live in the arenas: releasing the pages releases them all.
    delete memoryParam;
    delete holderGPU;
    delete holderMain;
    --instanceCount;
}

void ModelImpl::initDirect() {
    paramDefSet = new (memoryParam) ParamDefSet();
    paramDefSet->initDirect(memoryParam);
    partList = new (memoryParam) RtVector<PartsData*>(memoryParam);
}

void ModelImpl::readV2(BReader& reader, MemoryParam*) {
    MemoryParam* memory = memoryParam;
    // On refusal both child pointers stay null, which ModelValidator rejects.
    if (!reader.beginModel()) return;
    paramDefSet =
        reader.readClassField<ParamDefSet>(memory, MocKind::ParamDefSet, "model: parameter set");
    partList = reader.readListField<PartsData>(memory, kindBit(MocKind::PartsData), "model: parts");
    canvasWidth = reader.readInt();
    canvasHeight = reader.readInt();
}

}  // namespace puppet
