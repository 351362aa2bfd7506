#pragma once

#include "puppet/core/memory/AMemoryHolder.h"

namespace puppet {

class MemoryHolderTmp;

// Header of a temporary-holder page. Chunk usage is kept as 96 flag bits, most significant bit
// of usage[0] first; bin 5 pages hold a single chunk.
class MHPageHeaderTmp : public APageHeader {
  public:
    void free_exe(void* ptr) override;

    MemoryHolderTmp* holder = nullptr;
    MHPageHeaderTmp* nextPage = nullptr;
    MHPageHeaderTmp* prevPage = nullptr;
    uint32_t usage[3] = {0, 0, 0};
    int freeCount = 0;
    int chunkCount = 0;
    int chunkSize = 0;
    int binNo = 0;
    bool inFullList = false;

    // 32-byte aligned start of chunk 0, right after the header and chunk 0's back-link word.
    char* chunkBase() {
        auto v = reinterpret_cast<uintptr_t>(this) + sizeof(MHPageHeaderTmp) + sizeof(uint32_t);
        return reinterpret_cast<char*>((v + 31) & ~uintptr_t(31));
    }
};

// The shared temporary holder "global-tmp": five bins of fixed chunks (32 to 512 bytes) and a
// sixth bin that gives every larger request a page of its own. A chunk's last 4 bytes are the
// next chunk's back-link word, so a chunk serves requests up to its size minus 4.
class MemoryHolderTmp : public AMemoryHolder {
  public:
    static constexpr int BIN_COUNT = 6;
    static constexpr int FIXED_BIN_COUNT = 5;
    static constexpr int CHUNK_SIZE[FIXED_BIN_COUNT] = {32, 64, 128, 256, 512};
    static constexpr int PAGE_SIZE[FIXED_BIN_COUNT] = {2144, 2144, 2144, 4192, 4192};
    static constexpr int PAGE_OVERHEAD = 96;

    MemoryHolderTmp();
    ~MemoryHolderTmp() override;

    void* malloc_exe(size_t size, int alignment) override;
    void free_exe(APageHeader* header, void* ptr) override;
    void clear() override;
    bool healthCheck() override;

    const char* getName() const { return "global-tmp"; }
    // The bin a request of `size` bytes goes to.
    static int binOf(size_t size);
    // Pages currently held by a bin (with free chunks + full).
    int getPageCount(int bin) const;
    // Blocks handed out and not freed yet.
    int getLiveBlocks() const { return liveBlocks; }

  private:
    friend class MHPageHeaderTmp;

    struct Bin {
        MHPageHeaderTmp* freePages = nullptr;  // pages with at least one free chunk
        MHPageHeaderTmp* fullPages = nullptr;
    };

    MHPageHeaderTmp* newPage(int bin, size_t largeSize);
    void releasePage(MHPageHeaderTmp* page);
    static void unlink(MHPageHeaderTmp*& list, MHPageHeaderTmp* page);
    static void pushFront(MHPageHeaderTmp*& list, MHPageHeaderTmp* page);

    Bin bins[BIN_COUNT];
    int liveBlocks = 0;
};

}  // namespace puppet
