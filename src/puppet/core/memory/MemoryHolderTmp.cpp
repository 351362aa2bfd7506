/*
 * Serves blocks that can be freed one by one, from pages divided into equal chunks, with a size
 * class per bin and a separate bin for large requests. Each bin keeps pages with room apart from
 * full ones, and a bitmap in the page header marks the chunks in use. Allocation and freeing move
 * a page between the two lists as it fills or regains room, and a page that becomes empty may go
 * back to the allocator.
 */
#include "puppet/core/memory/MemoryHolderTmp.h"

#include <initializer_list>
#include <new>

#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

// Holds for any 4-byte aligned page start.
static_assert(sizeof(MHPageHeaderTmp) + sizeof(uint32_t) + 28 <= MemoryHolderTmp::PAGE_OVERHEAD,
              "the page header must fit in the page overhead");

void MHPageHeaderTmp::free_exe(void* ptr) {
    holder->free_exe(this, ptr);
}

MemoryHolderTmp::MemoryHolderTmp() = default;

MemoryHolderTmp::~MemoryHolderTmp() {
    clear();
}

int MemoryHolderTmp::binOf(size_t size) {
    for (int bin = 0; bin < FIXED_BIN_COUNT; ++bin) {
        // A block's link word lies in the four bytes before it, which for later chunks is the tail
        // of the preceding chunk. Each chunk must therefore leave four bytes spare: a 60-byte
        // request needs a 64-byte chunk.
        if (size + sizeof(uint32_t) <= static_cast<size_t>(CHUNK_SIZE[bin])) return bin;
    }
    return FIXED_BIN_COUNT;
}

// `list` must be the list that holds the page, because its head is changed when the page comes
// first.
void MemoryHolderTmp::unlink(MHPageHeaderTmp*& list, MHPageHeaderTmp* page) {
    if (page->prevPage)
        page->prevPage->nextPage = page->nextPage;
    else
        list = page->nextPage;
    if (page->nextPage) page->nextPage->prevPage = page->prevPage;
    page->nextPage = page->prevPage = nullptr;
}

void MemoryHolderTmp::pushFront(MHPageHeaderTmp*& list, MHPageHeaderTmp* page) {
    page->prevPage = nullptr;
    page->nextPage = list;
    if (list) list->prevPage = page;
    list = page;
}

MHPageHeaderTmp* MemoryHolderTmp::newPage(int bin, size_t largeSize) {
    size_t bytes = bin < FIXED_BIN_COUNT ? static_cast<size_t>(PAGE_SIZE[bin])
                                         : largeSize + sizeof(uint32_t) + PAGE_OVERHEAD;
    void* raw = UtMemory::allocator_malloc(bytes, RtAllocator::MAIN);
    if (!raw) return nullptr;
    auto* page = new (raw) MHPageHeaderTmp();
    page->holder = this;
    page->binNo = bin;
    if (bin < FIXED_BIN_COUNT) {
        page->chunkSize = CHUNK_SIZE[bin];
        // The overhead is taken off first and the remainder is left unused: a 4096-byte page with
        // 256 bytes of overhead and 100-byte chunks would hold 38.
        page->chunkCount = (PAGE_SIZE[bin] - PAGE_OVERHEAD) / CHUNK_SIZE[bin];
    } else {
        page->chunkSize = static_cast<int>(largeSize);
        page->chunkCount = 1;
    }
    page->freeCount = page->chunkCount;
    return page;
}

// The page must already be out of its list, since its links vanish with it.
void MemoryHolderTmp::releasePage(MHPageHeaderTmp* page) {
    page->~MHPageHeaderTmp();
    UtMemory::allocator_free(page, RtAllocator::MAIN);
}

void* MemoryHolderTmp::malloc_exe(size_t size, int alignment) {
    if (size > kMaxRequest || alignment > 32) return nullptr;
    int bin = binOf(size);
    Bin& b = bins[bin];
    // Large requests always take a new page, sized for that one block.
    MHPageHeaderTmp* page = bin < FIXED_BIN_COUNT ? b.freePages : nullptr;
    if (!page) {
        page = newPage(bin, size);
        if (!page) return nullptr;
        pushFront(b.freePages, page);
    }
    // Bits run from the top of each word: chunk 37 is bit 0x04000000 of word 1. The search ends
    // because pages in the free list have at least one clear bit.
    int index = 0;
    while (page->usage[index >> 5] & (0x80000000u >> (index & 31))) ++index;
    page->usage[index >> 5] |= 0x80000000u >> (index & 31);
    --page->freeCount;
    // Moving full pages out keeps that promise for the next request. A large page goes straight to
    // the full list, as its single chunk is now taken.
    if (page->freeCount == 0) {
        unlink(b.freePages, page);
        pushFront(b.fullPages, page);
        page->inFullList = true;
    }
    char* block = page->chunkBase() + static_cast<size_t>(index) * page->chunkSize;
    page->linkBlock(block);
    ++liveBlocks;
    return block;
}

void MemoryHolderTmp::free_exe(APageHeader* header, void* ptr) {
    auto* page = static_cast<MHPageHeaderTmp*>(header);
    ptrdiff_t offset = static_cast<char*>(ptr) - page->chunkBase();
    int index = page->chunkSize ? static_cast<int>(offset / page->chunkSize) : 0;
    uint32_t bit = 0x80000000u >> (index & 31);
    // Rejects pointers outside the chunks, inside a chunk or to a chunk already free. With 64-byte
    // chunks, offset 100 gives index 1 but remainder 36, so it is refused. The index is checked
    // before it is used to read the bitmap.
    if (offset < 0 || index >= page->chunkCount || offset % page->chunkSize != 0 ||
        !(page->usage[index >> 5] & bit)) {
        UtDebug::error("MemoryHolderTmp::free_exe() bad or double free %p", ptr);
        return;
    }
    page->usage[index >> 5] &= ~bit;
    ++page->freeCount;
    --liveBlocks;
    Bin& b = bins[page->binNo];
    // The page has room again, so it must rejoin the free list; the release below relies on
    // finding it there.
    if (page->inFullList) {
        unlink(b.fullPages, page);
        pushFront(b.freePages, page);
        page->inFullList = false;
    }
    if (page->freeCount < page->chunkCount) return;
    if (page->binNo < FIXED_BIN_COUNT) {
        // Keep an empty page while the bin's other pages could not serve half a page's worth.
        int otherFree = 0;
        for (MHPageHeaderTmp* p = b.freePages; p; p = p->nextPage) {
            if (p != page) otherFree += p->freeCount;
        }
        // A page of 60 chunks stays while the others have fewer than 30 free. Large pages skip
        // this test and are released at once.
        if (otherFree < page->chunkCount / 2) return;
    }
    unlink(b.freePages, page);
    releasePage(page);
}

void MemoryHolderTmp::clear() {
    for (Bin& b : bins) {
        // The heads are taken by address so that unlink advances the real list and the loop ends
        // at null.
        for (MHPageHeaderTmp** list : {&b.freePages, &b.fullPages}) {
            while (*list) {
                MHPageHeaderTmp* page = *list;
                unlink(*list, page);
                releasePage(page);
            }
        }
    }
    liveBlocks = 0;
}

bool MemoryHolderTmp::healthCheck() {
    for (int bin = 0; bin < BIN_COUNT; ++bin) {
        for (MHPageHeaderTmp* list : {bins[bin].freePages, bins[bin].fullPages}) {
            for (MHPageHeaderTmp* p = list; p; p = p->nextPage) {
                if (p->holder != this || p->binNo != bin || p->freeCount < 0 ||
                    p->freeCount > p->chunkCount) {
                    UtDebug::error("PageHeader is corrupted!");
                    return false;
                }
            }
        }
    }
    return true;
}

// For the large bin this equals the number of live large blocks, one page each.
int MemoryHolderTmp::getPageCount(int bin) const {
    if (bin < 0 || bin >= BIN_COUNT) return 0;
    int n = 0;
    for (MHPageHeaderTmp* list : {bins[bin].freePages, bins[bin].fullPages}) {
        for (MHPageHeaderTmp* p = list; p; p = p->nextPage) ++n;
    }
    return n;
}

}  // namespace puppet
