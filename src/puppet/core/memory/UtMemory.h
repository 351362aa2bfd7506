#pragma once

#include <cstddef>

#include "puppet/core/memory/RtAllocator.h"

namespace puppet {

class MemoryParam;
class MemoryHolderTmp;
class MemoryHolderFixed;
class MemoryHolderSocket;

// The process-wide memory system: the allocator, the shared temporary holder and the static
// holder. Started and stopped by Puppet::init / Puppet::dispose.
class UtMemory {
  public:
    // Used wherever no MemoryParam is given.
    static MemoryParam* tmpMemoryParam;
    // "global-static", 4096-byte pages: identifiers and other objects living until dispose.
    static MemoryParam* staticMemoryParam;

    static void staticInit_notForClientCall(RtAllocator* allocator);
    static void staticRelease_notForClientCall();
    static bool isInitialized() { return tmpMemoryParam != nullptr; }

    // `size` bytes from the parameter's current holder (the temporary one when null); null when
    // the runtime is not started or memory ran out.
    static void* malloc_exe(MemoryParam* memory, size_t size);
    // Frees a block of any holder; null does nothing.
    static void free_exe(void* ptr);

    // Straight from the client's allocator, or the process heap when there is none.
    static void* allocator_malloc(size_t size, RtAllocator::Type type);
    static void allocator_free(void* ptr, RtAllocator::Type type);

    static MemoryHolderTmp* getTmpHolder() { return tmpHolder; }

  private:
    static RtAllocator* allocator;
    static MemoryHolderTmp* tmpHolder;
    static MemoryHolderSocket* tmpSocket;
    static MemoryHolderFixed* staticHolder;
};

}  // namespace puppet
