/*
 * Starts, stops and fronts the process-wide memory system. malloc_exe asks the parameter's current
 * holder for a block, and free_exe finds the way back from the block alone, so callers need not
 * remember the holder. The allocator_ functions bypass the holders.
 */
#include "puppet/core/memory/UtMemory.h"

#include <cstdlib>
#include <new>

#include "puppet/core/memory/MemoryHolderFixed.h"
#include "puppet/core/memory/MemoryHolderSocket.h"
#include "puppet/core/memory/MemoryHolderTmp.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

MemoryParam* UtMemory::tmpMemoryParam = nullptr;
MemoryParam* UtMemory::staticMemoryParam = nullptr;
RtAllocator* UtMemory::allocator = nullptr;
MemoryHolderTmp* UtMemory::tmpHolder = nullptr;
MemoryHolderSocket* UtMemory::tmpSocket = nullptr;
MemoryHolderFixed* UtMemory::staticHolder = nullptr;

void UtMemory::staticInit_notForClientCall(RtAllocator* a) {
    // Set before any holder is made, because pages and holders are taken from the allocator.
    allocator = a;
    if (allocator) allocator->init();
    tmpHolder = new MemoryHolderTmp();
    tmpSocket = new MemoryHolderSocket(tmpHolder);
    // The temporary parameter lives in the temporary holder itself.
    void* raw = tmpHolder->malloc_exe(sizeof(MemoryParam), 8);
    // Global placement new is needed: RtObject's own operator new would look for tmpMemoryParam,
    // still null here, and throw.
    tmpMemoryParam = ::new (raw) MemoryParam(tmpSocket);
    staticHolder = new MemoryHolderFixed("global-static", RtAllocator::MAIN, 4096);
    staticMemoryParam = new (tmpMemoryParam) MemoryParam(staticHolder);
}

// Each object goes before the holder its block came from; both parameters live in the temporary
// holder, so that one is deleted last. The allocator is dropped only after that.
void UtMemory::staticRelease_notForClientCall() {
    delete staticMemoryParam;
    staticMemoryParam = nullptr;
    delete staticHolder;
    staticHolder = nullptr;
    if (tmpMemoryParam) {
        tmpMemoryParam->~MemoryParam();
        tmpHolder->free_exe(APageHeader::ofBlock(tmpMemoryParam), tmpMemoryParam);
        tmpMemoryParam = nullptr;
    }
    delete tmpSocket;
    tmpSocket = nullptr;
    delete tmpHolder;
    tmpHolder = nullptr;
    if (allocator) allocator->dispose();
    allocator = nullptr;
}

void* UtMemory::malloc_exe(MemoryParam* memory, size_t size) {
    if (!memory) memory = tmpMemoryParam;
    if (!memory || !memory->getCurMemoryHolder()) {
        UtDebug::println("UtMemory::malloc_exe() called while the runtime is not started");
        return nullptr;
    }
    return memory->getCurMemoryHolder()->malloc_exe(size, memory->getAllocAlign());
}

void UtMemory::free_exe(void* ptr) {
    if (!ptr) return;
    // Only for blocks of a holder: memory from allocator_malloc has no page header to find.
    APageHeader::ofBlock(ptr)->free_exe(ptr);
}

void* UtMemory::allocator_malloc(size_t size, RtAllocator::Type type) {
    if (allocator) return allocator->allocateBlock(size, type);
    return std::malloc(size);
}

void UtMemory::allocator_free(void* ptr, RtAllocator::Type type) {
    if (!ptr) return;
    if (allocator)
        allocator->freeBlock(ptr, type);
    else
        std::free(ptr);
}

}  // namespace puppet
