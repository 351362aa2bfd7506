/*
 * Reads one parameter definition; the reads follow the stream's order of minimum, maximum, default
 * and id, and must keep it.
 */
#include "puppet/core/model/ParamDefFloat.h"

#include "puppet/core/id/ParamID.h"
#include "puppet/core/io/BReader.h"

namespace puppet {

void ParamDefFloat::readV2(BReader& reader, MemoryParam* memory) {
    minValue = reader.readFloat();
    maxValue = reader.readFloat();
    defaultValue = reader.readFloat();
    paramID = reader.readIdField<ParamID>(memory, MocKind::ParamID, "parameter: id", false);
}

}  // namespace puppet
