/*
 * Cuts blocks from the front of the current page and returns memory to the allocator a whole page
 * at a time. Each page starts with its header and is linked into the holder's list, which clear()
 * walks to free them. The next free position only moves forward, so freed blocks are not reused
 * before then.
 */
#include "puppet/core/memory/MemoryHolderFixed.h"

#include <new>

#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

namespace {

int g_pageCounter = 0;

// Rounded up to a multiple of 16, so a 72-byte header would take 80 bytes.
constexpr size_t kHeaderBytes = (sizeof(MHPageHeaderFixed) + 15) & ~size_t(15);

// Works only for powers of two: with alignment 8, address 13 becomes (13 + 7) & ~7 = 16.
char* alignUp(char* p, size_t alignment) {
    auto v = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<char*>((v + alignment - 1) & ~(uintptr_t(alignment) - 1));
}

// Where a block of `size` bytes would start in `page`, or null when it does not fit.
char* fitBlock(MHPageHeaderFixed* page, size_t size, size_t alignment) {
    // The link word's four bytes are skipped before aligning. From position 1000 with alignment 8,
    // the block starts at 1008 and its word sits at 1004.
    char* block = alignUp(page->startPtr + sizeof(uint32_t), alignment);
    // The first test must precede the subtraction: a negative difference turned into size_t would
    // look like plenty of room.
    if (block > page->endPtr || size > size_t(page->endPtr - block)) return nullptr;
    return block;
}

}  // namespace

MemoryHolderFixed::MemoryHolderFixed(const char* holderName, RtAllocator::Type type, int size)
    : name(holderName), allocType(type), pageSize(size > 0 ? size : defaultPageSize) {}

MemoryHolderFixed::~MemoryHolderFixed() {
    clear();
}

// Links the page in but leaves `current` alone, so the caller decides whether small blocks come
// from it. `minSize` must include the header.
MHPageHeaderFixed* MemoryHolderFixed::newPage(size_t minSize) {
    size_t bytes = static_cast<size_t>(pageSize);
    if (minSize > bytes) bytes = minSize;
    void* raw = UtMemory::allocator_malloc(bytes, allocType);
    if (!raw) return nullptr;
    auto* page = new (raw) MHPageHeaderFixed();
    page->size = bytes;
    page->endPtr = static_cast<char*>(raw) + bytes;
    page->startPtr = static_cast<char*>(raw) + kHeaderBytes;
    page->restSize = bytes - kHeaderBytes;
    page->pageNo = ++g_pageCounter;
    page->holder = this;
    page->nextPage = pages;
    pages = page;
    return page;
}

void* MemoryHolderFixed::malloc_exe(size_t size, int alignment) {
    if (size > kMaxRequest) return nullptr;
    size_t align = alignment < kMinAlignment ? kMinAlignment : static_cast<size_t>(alignment);
    if (align & (align - 1)) align = kMinAlignment;  // not a power of two
    MHPageHeaderFixed* page = current;
    char* block = page ? fitBlock(page, size, align) : nullptr;
    if (!block) {
        // Counts a full `align` for padding, the worst case, so the second fitBlock cannot fail.
        size_t need = kHeaderBytes + sizeof(uint32_t) + align + size;
        page = newPage(need);
        if (!page) return nullptr;
        block = fitBlock(page, size, align);
        // A request larger than a normal page gets a page of its own; the current page keeps
        // serving the small ones.
        if (!current || need <= static_cast<size_t>(pageSize)) current = page;
    }
    page->linkBlock(block);
    page->startPtr = block + size;
    page->restSize = static_cast<size_t>(page->endPtr - page->startPtr);
    return block;
}

bool MemoryHolderFixed::reserve(size_t bytes) {
    if (bytes > kMaxRequest) return false;
    // Counts raw bytes: link words and alignment padding of later blocks also come out of this
    // room.
    if (current && size_t(current->endPtr - current->startPtr) >= bytes) return true;
    MHPageHeaderFixed* page = newPage(kHeaderBytes + bytes);
    if (!page) return false;
    current = page;
    return true;
}

void MemoryHolderFixed::clear() {
    MHPageHeaderFixed* page = pages;
    while (page) {
        // The link lives inside the page, so it is read before the page is freed.
        MHPageHeaderFixed* next = page->nextPage;
        page->~MHPageHeaderFixed();
        UtMemory::allocator_free(page, allocType);
        page = next;
    }
    // With both pointers null the holder can be used again; the next request takes a fresh page.
    pages = nullptr;
    current = nullptr;
}

bool MemoryHolderFixed::healthCheck() {
    for (MHPageHeaderFixed* page = pages; page; page = page->nextPage) {
        if (page->holder != this ||
            static_cast<size_t>(page->endPtr - reinterpret_cast<char*>(page)) != page->size ||
            page->startPtr > page->endPtr) {
            UtDebug::error("PageHeader is corrupted!");
            return false;
        }
    }
    return true;
}

int MemoryHolderFixed::getPageCount() const {
    int n = 0;
    for (MHPageHeaderFixed* page = pages; page; page = page->nextPage) ++n;
    return n;
}

size_t MemoryHolderFixed::getHeldBytes() const {
    size_t n = 0;
    for (MHPageHeaderFixed* page = pages; page; page = page->nextPage) n += page->size;
    return n;
}

}  // namespace puppet
