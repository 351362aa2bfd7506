#pragma once

#include <cstddef>

namespace puppet {

class MemoryParam;

// Base of the runtime's classes: `new (memory) T(...)` allocates from the given MemoryParam (the
// temporary memory when none is given) and `delete` frees through the block's page header.
class RtObject {
  public:
    RtObject() = default;
    virtual ~RtObject() = default;

    static void* operator new(size_t size, MemoryParam* memory);
    static void* operator new(size_t size);
    static void operator delete(void* ptr);
    static void operator delete(void* ptr, MemoryParam*);
};

// Base of objects taken straight from the allocator (the holders themselves).
class RtUnmanagedObject {
  public:
    RtUnmanagedObject() = default;
    virtual ~RtUnmanagedObject() = default;

    static void* operator new(size_t size);
    static void operator delete(void* ptr);
};

}  // namespace puppet
