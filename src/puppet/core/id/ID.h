#pragma once

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/type/RefString.h"
#include "puppet/core/type/RtString.h"

namespace puppet {

class MemoryParam;
class MemoryHolderFixed;
template <typename T>
class RtVector;

// An interned name: one object per name and class, so identifiers compare by pointer.
class ID : public RtObject {
  public:
    const RtString& toString() const { return id; }
    const char* c_str() const { return id.c_str(); }

    // Creates the "ID" holder; releases the four registries and then the holder.
    static void staticInit_notForClientCall();
    static void staticRelease_notForClientCall();
    // Where identifiers and their names live.
    static MemoryParam* getMemoryParam() { return memoryParam; }

  protected:
    explicit ID(const RefString& name);

    // Shared lookup: newest entry first, by length and bytes; creates through `make`.
    template <typename T>
    static T* intern(RtVector<T*>*& registry, int initialCapacity, const char* bytes, int length);
    template <typename T>
    static void releaseRegistry(RtVector<T*>*& registry);

    RtString id;

  private:
    static MemoryHolderFixed* holder;
    static MemoryParam* memoryParam;
};

}  // namespace puppet
