#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class BReader;
class MemoryParam;

// Base of every class the model file's class table can create: the object fills itself from the
// stream, field by field, allocating what it makes from `memory`.
class ISerializableV2 : public RtObject {
  public:
    ~ISerializableV2() override = default;
    virtual void readV2(BReader& reader, MemoryParam* memory) = 0;
};

}  // namespace puppet
