#pragma once

#include <cstddef>

namespace puppet {

// The client's allocator. The runtime takes every page and unmanaged object from it; when the
// client gives none, the process heap is used.
class RtAllocator {
  public:
    enum Type { MAIN = 0, GPU = 1 };

    virtual ~RtAllocator() = default;
    virtual void* allocateBlock(size_t size, Type type) = 0;
    virtual void freeBlock(void* ptr, Type type) = 0;
    virtual void init() {}
    virtual void dispose() {}
};

}  // namespace puppet
