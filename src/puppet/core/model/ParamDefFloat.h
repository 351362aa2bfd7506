#pragma once

#include "puppet/core/io/ISerializableV2.h"

namespace puppet {

class ParamID;

// One parameter definition: its range and the value it starts at.
class ParamDefFloat : public ISerializableV2 {
  public:
    void readV2(BReader& reader, MemoryParam* memory) override;

    float minValue = 0;
    float maxValue = 0;
    float defaultValue = 0;
    ParamID* paramID = nullptr;
};

}  // namespace puppet
