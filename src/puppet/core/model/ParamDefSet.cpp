/*
 * Fills a model's parameter list in one of two ways: read from the file, accepting ParamDefFloat
 * objects, or created empty in the caller's memory.
 */
#include "puppet/core/model/ParamDefSet.h"

#include "puppet/core/io/BReader.h"
#include "puppet/core/model/ParamDefFloat.h"

namespace puppet {

void ParamDefSet::readV2(BReader& reader, MemoryParam* memory) {
    paramDefinitions = reader.readListField<ParamDefFloat>(memory, kindBit(MocKind::ParamDefFloat),
                                                           "parameter set: parameters");
}

void ParamDefSet::initDirect(MemoryParam* memory) {
    paramDefinitions = new (memory) RtVector<ParamDefFloat*>(memory);
}

}  // namespace puppet
