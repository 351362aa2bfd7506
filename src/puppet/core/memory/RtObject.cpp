/*
 * Routes class-level new and delete into UtMemory. RtObject blocks come from a holder and are
 * freed through their page header, while RtUnmanagedObject blocks bypass the holders, so neither
 * delete may be given the other's block.
 */
#include "puppet/core/memory/RtObject.h"

#include <new>

#include "puppet/core/memory/UtMemory.h"

namespace puppet {

// Allocation failure is reported as std::bad_alloc: constructors must not run on null.
void* RtObject::operator new(size_t size, MemoryParam* memory) {
    void* p = UtMemory::malloc_exe(memory, size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* RtObject::operator new(size_t size) {
    return operator new(size, nullptr);
}

void RtObject::operator delete(void* ptr) {
    UtMemory::free_exe(ptr);
}

// Called when a constructor throws inside `new (memory) T(...)`, so the block is not lost.
void RtObject::operator delete(void* ptr, MemoryParam*) {
    UtMemory::free_exe(ptr);
}

void* RtUnmanagedObject::operator new(size_t size) {
    void* p = UtMemory::allocator_malloc(size, RtAllocator::MAIN);
    if (!p) throw std::bad_alloc();
    return p;
}

void RtUnmanagedObject::operator delete(void* ptr) {
    UtMemory::allocator_free(ptr, RtAllocator::MAIN);
}

}  // namespace puppet
