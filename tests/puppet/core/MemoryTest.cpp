/*
 * These tests follow a request down through the memory layers. MemoryParam chooses a holder, a
 * holder cuts blocks out of pages, and pages come from an RtAllocator; a request without a
 * MemoryParam goes to the temporary holder. That holder is shared by the whole runtime and may
 * already own pages, so its page counts are compared with a base taken first. Blocks of the
 * temporary holder are freed one by one, while a fixed holder gives back its pages together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "RuntimeFixture.h"
#include "puppet/core/memory/MemoryHolderFixed.h"
#include "puppet/core/memory/MemoryHolderTmp.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"

namespace puppet {
namespace {

using test::LogRecorder;
using test::RuntimeTest;

using TmpHolderTest = RuntimeTest;

// The link word takes 4 bytes of each chunk. A request of 28 needs 32 bytes and just fits bin 0,
// while 29 needs 33 and moves to bin 1. In the same way 508 fills a 512-byte chunk, and 509 is too
// large for any bin.
TEST_F(TmpHolderTest, RequestsGoToTheFirstChunkThatHoldsThemPlusTheLinkWord) {
    struct Case {
        size_t size;
        int bin;
    } cases[] = {{1, 0},   {28, 0},  {29, 1},  {60, 1},  {61, 2}, {124, 2},
                 {252, 3}, {253, 4}, {508, 4}, {509, 5}, {600, 5}};
    MemoryHolderTmp* tmp = UtMemory::getTmpHolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(MemoryHolderTmp::binOf(c.size), c.bin);
        int before = tmp->getPageCount(c.bin);
        void* p = UtMemory::malloc_exe(nullptr, c.size);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xAB, c.size);  // the whole request is usable
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
        if (c.bin == 5) {
            EXPECT_EQ(tmp->getPageCount(5), before + 1);  // a page of its own
        } else {
            // A small request may land on a page that already exists, so the exact count cannot be
            // known here.
            EXPECT_GE(tmp->getPageCount(c.bin), 1);
        }
        UtMemory::free_exe(p);
        if (c.bin == 5) {
            // A page made for a single request goes back as soon as its block is freed.
            EXPECT_EQ(tmp->getPageCount(5), before);
        }
    }
    EXPECT_TRUE(tmp->healthCheck());
}

TEST_F(TmpHolderTest, PagesHoldTheDocumentedChunkCounts) {
    const int chunks[] = {64, 32, 16, 16, 8};
    MemoryHolderTmp* tmp = UtMemory::getTmpHolder();
    for (int bin = 0; bin < 5; ++bin) {
        SCOPED_TRACE(bin);
        int base = tmp->getPageCount(bin);
        // This is the largest request that still fits the chunk beside its link word.
        size_t size = static_cast<size_t>(MemoryHolderTmp::CHUNK_SIZE[bin]) - 4;
        std::vector<void*> blocks;
        // Fill what the existing pages have left, then exactly one fresh page.
        while (tmp->getPageCount(bin) == base)
            blocks.push_back(UtMemory::malloc_exe(nullptr, size));
        // The loop above stops with one block on the fresh page, so chunks - 1 more fill it. For
        // bin 2 that is 1 + 15 = 16, and the next request must open another page.
        for (int i = 1; i < chunks[bin]; ++i) blocks.push_back(UtMemory::malloc_exe(nullptr, size));
        EXPECT_EQ(tmp->getPageCount(bin), base + 1);
        blocks.push_back(UtMemory::malloc_exe(nullptr, size));
        EXPECT_EQ(tmp->getPageCount(bin), base + 2);
        for (void* p : blocks) UtMemory::free_exe(p);
    }
}

TEST_F(TmpHolderTest, EmptyPageIsKeptOnlyWhileTheBinRunsShortOfFreeChunks) {
    MemoryHolderTmp* tmp = UtMemory::getTmpHolder();
    int base = tmp->getPageCount(2);
    std::vector<void*> first;
    // Two full pages of 16 chunks of 128 bytes, plus whatever older pages had free.
    while (tmp->getPageCount(2) < base + 2) first.push_back(UtMemory::malloc_exe(nullptr, 100));
    // The loop ends with the request that raised the page count, so the last block is known to be
    // alone on its page.
    void* lonely = first.back();  // the only block on the newest page
    first.pop_back();
    UtMemory::free_exe(lonely);
    // The newest page is now empty but the others have no free chunks: it stays.
    EXPECT_EQ(tmp->getPageCount(2), base + 2);
    for (void* p : first) UtMemory::free_exe(p);
    // Once other pages have at least half a page free, empty pages go back.
    EXPECT_LT(tmp->getPageCount(2), base + 2);
    EXPECT_TRUE(tmp->healthCheck());
}

TEST_F(TmpHolderTest, FreeingNullDoesNothingAndADoubleFreeIsReportedNotApplied) {
    UtMemory::free_exe(nullptr);
    // Without this second block the page could go back on the first free, and the second free
    // would then touch memory that is no longer owned.
    void* keep = UtMemory::malloc_exe(nullptr, 16);  // keeps the page alive
    void* p = UtMemory::malloc_exe(nullptr, 16);
    int live = UtMemory::getTmpHolder()->getLiveBlocks();
    UtMemory::free_exe(p);
    UtMemory::free_exe(p);
    // The count drops by one, not two: the second free is logged and leaves the books alone.
    EXPECT_EQ(UtMemory::getTmpHolder()->getLiveBlocks(), live - 1);
    EXPECT_TRUE(log.contains("ERROR"));
    UtMemory::free_exe(keep);
}

using FixedHolderTest = RuntimeTest;

TEST_F(FixedHolderTest, BlocksAreCutInOrderAndLargeRequestsGetTheirOwnPage) {
    MemoryHolderFixed holder("test");
    EXPECT_EQ(holder.getPageSize(), MemoryHolderFixed::defaultPageSize);
    EXPECT_EQ(MemoryHolderFixed::defaultPageSize, 8192);
    auto* a = static_cast<char*>(holder.malloc_exe(10, 4));
    auto* b = static_cast<char*>(holder.malloc_exe(10, 4));
    EXPECT_GT(b, a);
    // Ten bytes rounded up for alignment keep neighbours close together, so a gap under 32 shows
    // that both blocks were cut from the same page.
    EXPECT_LT(b - a, 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);  // never less than 8 on this host
    EXPECT_EQ(holder.getPageCount(), 1);

    auto* big = static_cast<char*>(holder.malloc_exe(20000, 4));
    ASSERT_NE(big, nullptr);
    std::memset(big, 1, 20000);
    EXPECT_EQ(holder.getPageCount(), 2);
    EXPECT_GE(holder.getHeldBytes(), size_t(8192 + 20000));
    // Small requests keep filling the first page.
    auto* c = static_cast<char*>(holder.malloc_exe(10, 4));
    // The large block did not become the current page; c follows b directly on the first one.
    EXPECT_GT(c, b);
    EXPECT_LT(c - b, 32);
    EXPECT_EQ(holder.getPageCount(), 2);

    // Freeing a block of a fixed holder is accepted but returns nothing, so the memory stays held
    // until clear() or the end of the holder.
    UtMemory::free_exe(a);  // single blocks are not freed ...
    EXPECT_EQ(holder.getPageCount(), 2);
    EXPECT_TRUE(holder.healthCheck());
    holder.clear();  // ... the pages go in one step
    EXPECT_EQ(holder.getPageCount(), 0);
    EXPECT_EQ(holder.getHeldBytes(), 0u);
}

TEST_F(FixedHolderTest, HonoursLargerAlignments) {
    MemoryHolderFixed holder("align", RtAllocator::MAIN, 1024);
    for (int align : {8, 16, 64, 256}) {
        // The 3-byte block moves the cutting position, so that the next block is not aligned
        // merely by following an aligned one.
        holder.malloc_exe(3, 4);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(holder.malloc_exe(5, align)) % align, 0u) << align;
    }
}

using MemoryParamTest = RuntimeTest;

TEST_F(MemoryParamTest, SelectsTheHolderByTypeAndFallsBackToMain) {
    MemoryHolderFixed mainHolder("main"), gpuHolder("gpu", RtAllocator::GPU);
    MemoryParam withGpu(&mainHolder, &gpuHolder), mainOnly(&mainHolder);
    EXPECT_EQ(withGpu.getMemoryHolder(0), &mainHolder);
    EXPECT_EQ(withGpu.getMemoryHolder(1), &gpuHolder);
    EXPECT_EQ(withGpu.getAllocAlign(), 4);
    // A missing GPU holder is logged and replaced by the main one, so a caller still gets a
    // holder; an unknown type such as 7 ends the same way.
    EXPECT_EQ(mainOnly.getMemoryHolder(1), &mainHolder);
    EXPECT_TRUE(
        log.contains("memoryHolderGPU is NULL , but selected :: 1 @MemoryParam#getMemoryHolder()"));
    EXPECT_EQ(mainOnly.getMemoryHolder(7), &mainHolder);
    EXPECT_TRUE(log.contains("alloc type not implmented :: 7 @MemoryParam#getMemoryHolder()"));

    // The chosen type stays in force for later requests until it is changed. The page counts show
    // where each request went, since a holder takes its first page only when something is
    // requested.
    withGpu.setAllocType(1);
    UtMemory::malloc_exe(&withGpu, 100);
    EXPECT_EQ(gpuHolder.getPageCount(), 1);
    EXPECT_EQ(mainHolder.getPageCount(), 0);
    withGpu.setAllocType(0);
    UtMemory::malloc_exe(&withGpu, 100);
    EXPECT_EQ(mainHolder.getPageCount(), 1);
}

// An allocator that counts what the runtime takes and gives back.
class CountingAllocator : public RtAllocator {
  public:
    // The counter holds the blocks currently out for each type, so zero means that everything
    // taken has come back.
    void* allocateBlock(size_t size, Type type) override {
        ++blocks[type];
        return std::malloc(size);
    }
    void freeBlock(void* ptr, Type type) override {
        --blocks[type];
        std::free(ptr);
    }
    void init() override { ++inits; }
    void dispose() override { ++disposes; }

    // Indexed by the allocator type, with room for MAIN and GPU only.
    int blocks[2] = {0, 0};
    int inits = 0, disposes = 0;
};

// A plain TEST is used because the fixture would already have started the runtime, and a nested
// init only counts without taking this allocator.
TEST(RuntimeMemory, DisposeReturnsEveryBlockToTheClientsAllocator) {
    LogRecorder log;
    CountingAllocator allocator;
    Puppet::init(&allocator);
    EXPECT_EQ(allocator.inits, 1);
    {
        // The inner scope ends the holder's life before dispose, so its page returns while the
        // allocator is still in use.
        MemoryHolderFixed gpu("gpu", RtAllocator::GPU);
        gpu.malloc_exe(10, 4);
        EXPECT_EQ(allocator.blocks[RtAllocator::GPU], 1);
    }
    EXPECT_EQ(allocator.blocks[RtAllocator::GPU], 0);
    // Leave blocks in the temporary holder on purpose: dispose takes its pages anyway.
    UtMemory::malloc_exe(nullptr, 40);
    // The first request shares a page with other small blocks, the second is too large for a bin
    // and gets its own; dispose has to return both kinds.
    UtMemory::malloc_exe(nullptr, 4000);
    UtMemory::malloc_exe(UtMemory::staticMemoryParam, 40);
    EXPECT_GT(allocator.blocks[RtAllocator::MAIN], 0);
    Puppet::dispose();
    EXPECT_EQ(allocator.blocks[RtAllocator::MAIN], 0);
    EXPECT_EQ(allocator.disposes, 1);
    EXPECT_FALSE(UtMemory::isInitialized());
}

}  // namespace
}  // namespace puppet
