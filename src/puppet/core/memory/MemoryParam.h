#pragma once

#include "puppet/core/memory/AMemoryHolder.h"
#include "puppet/core/memory/RtObject.h"

namespace puppet {

// What allocating code is given: a main holder, an optional graphics holder and the selected
// allocation type. Code that needs graphics memory switches to type 1 and back around it.
class MemoryParam : public RtObject {
  public:
    explicit MemoryParam(AMemoryHolder* main = nullptr, AMemoryHolder* gpu = nullptr);

    void setMemoryHolderMain(AMemoryHolder* holder);
    void setMemoryHolderGPU(AMemoryHolder* holder);
    // 0: the main holder; 1: the graphics holder (the main one, logged, when there is none).
    AMemoryHolder* getMemoryHolder(int type);
    // Selects the holder that allocations go to; returns the previous type.
    int setAllocType(int type);
    int getAllocType() const { return allocType; }
    AMemoryHolder* getCurMemoryHolder() const { return current; }
    int getAllocAlign() const { return alignment; }

  private:
    AMemoryHolder* main;
    AMemoryHolder* gpu;
    int allocType = 0;
    AMemoryHolder* current;
    int alignment = 4;
};

}  // namespace puppet
