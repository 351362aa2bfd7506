#pragma once

#include "puppet/core/memory/AMemoryHolder.h"
#include "puppet/core/memory/RtAllocator.h"

namespace puppet {

class MemoryHolderFixed;

// Header at the start of every arena page. Freeing a single block does nothing: the page goes
// back to the allocator with its holder's clear().
class MHPageHeaderFixed : public APageHeader {
  public:
    void free_exe(void*) override {}

    MHPageHeaderFixed* nextPage = nullptr;
    char* endPtr = nullptr;    // one past the last byte of the page
    size_t size = 0;           // bytes taken from the allocator
    char* startPtr = nullptr;  // next free position
    size_t restSize = 0;       // bytes left after startPtr
    int pageNo = 0;            // process-wide page number
    MemoryHolderFixed* holder = nullptr;
};

// Page arena: blocks are cut off the front of the current page in order; a request that does not
// fit starts a new page of max(page size, request + overhead). Everything goes back in one step.
class MemoryHolderFixed : public AMemoryHolder {
  public:
    static constexpr int defaultPageSize = 8192;

    explicit MemoryHolderFixed(const char* name, RtAllocator::Type type = RtAllocator::MAIN,
                               int pageSize = defaultPageSize);
    ~MemoryHolderFixed() override;

    void* malloc_exe(size_t size, int alignment) override;
    void free_exe(APageHeader*, void*) override {}
    void clear() override;
    bool healthCheck() override;

    // malloc_exe(size, 8) with the common case inline: the block fits the current page.
    void* fastMalloc(size_t size) {
        if (current) {
            auto v = reinterpret_cast<uintptr_t>(current->startPtr) + sizeof(uint32_t);
            char* block = reinterpret_cast<char*>((v + 7) & ~uintptr_t(7));
            if (block <= current->endPtr && size <= size_t(current->endPtr - block)) {
                current->linkBlock(block);
                current->startPtr = block + size;
                current->restSize = size_t(current->endPtr - current->startPtr);
                return block;
            }
        }
        return malloc_exe(size, kMinAlignment);
    }

    // Unaligned bytes that are never freed on their own (no back-link word): text owned by the
    // arena as a whole.
    char* fastMallocBytes(size_t size) {
        if (current && size <= size_t(current->endPtr - current->startPtr)) {
            char* block = current->startPtr;
            current->startPtr += size;
            current->restSize -= size;
            return block;
        }
        return static_cast<char*>(malloc_exe(size, kMinAlignment));
    }

    // An 8-aligned block without the back-link word: for objects that live exactly as long as
    // the arena (they are never freed, nor deleted, on their own).
    void* fastMallocUnlinked(size_t size) {
        if (current) {
            auto v = reinterpret_cast<uintptr_t>(current->startPtr);
            char* block = reinterpret_cast<char*>((v + 7) & ~uintptr_t(7));
            if (block <= current->endPtr && size <= size_t(current->endPtr - block)) {
                current->startPtr = block + size;
                current->restSize = size_t(current->endPtr - current->startPtr);
                return block;
            }
        }
        return malloc_exe(size, kMinAlignment);
    }
    // Makes the current page one of at least `bytes` (a reader that knows how much it will
    // take asks once rather than page by page); false when the allocator refuses.
    bool reserve(size_t bytes);
    // Size of the pages taken from now on (a reader that knows its input's size picks it).
    void setPageSize(int size) {
        if (size > 0) pageSize = size;
    }
    const char* getName() const { return name; }
    int getPageSize() const { return pageSize; }
    RtAllocator::Type getAllocType() const { return allocType; }
    int getPageCount() const;
    // Total bytes held from the allocator.
    size_t getHeldBytes() const;

  private:
    MHPageHeaderFixed* newPage(size_t minSize);

    const char* name;
    RtAllocator::Type allocType;
    int pageSize;
    MHPageHeaderFixed* current = nullptr;  // page that new blocks are cut from
    MHPageHeaderFixed* pages = nullptr;    // every page, newest first
};

}  // namespace puppet
