#pragma once

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/type/RefString.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class MemoryParam;
class MemoryHolderFixed;
template <typename T>
class RtVector;

// The identifiers of one class: in creation order, and found by name through an open-addressing
// table of their indices (loads intern every name they read).
template <typename T>
struct IDTable {
    static void* operator new(size_t size, MemoryParam* memory) {
        return RtObject::operator new(size, memory);
    }
    static void operator delete(void* ptr) { RtObject::operator delete(ptr); }
    static void operator delete(void* ptr, MemoryParam* memory) {
        RtObject::operator delete(ptr, memory);
    }
    explicit IDTable(MemoryParam* memory, int initialCapacity)
        : list(memory, initialCapacity), slots(memory) {}
    RtVector<T*> list;
    RtVector<int> slots;  // indices into `list`, -1 where free; a power of two in size
};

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

    // Shared lookup by length and bytes; creates the identifier when the name is new.
    template <typename T>
    static T* intern(IDTable<T>*& registry, int initialCapacity, const char* bytes, int length);
    template <typename T>
    static void releaseRegistry(IDTable<T>*& registry);

    RtString id;

  private:
    static MemoryHolderFixed* holder;
    static MemoryParam* memoryParam;
};

}  // namespace puppet
