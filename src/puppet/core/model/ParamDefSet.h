/*
 * Holds a pointer to the list of parameter definitions, which stays null until readV2 or
 * initDirect sets it, so getParamDefFloatList can return null before then.
 */
#pragma once

#include "puppet/core/io/ISerializableV2.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class ParamDefFloat;

// The model's parameter definitions, in file order.
class ParamDefSet : public ISerializableV2 {
  public:
    void readV2(BReader& reader, MemoryParam* memory) override;
    void initDirect(MemoryParam* memory);
    RtVector<ParamDefFloat*>* getParamDefFloatList() const { return paramDefinitions; }

    RtVector<ParamDefFloat*>* paramDefinitions = nullptr;
};

}  // namespace puppet
