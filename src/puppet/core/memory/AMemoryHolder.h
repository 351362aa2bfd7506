#pragma once

#include <cstddef>
#include <cstdint>

#include "puppet/core/memory/RtObject.h"

namespace puppet {

// Every block handed out by a holder is preceded by one 32-bit word: the distance in bytes from
// the block back to the header of the page it lives in. That is enough to free any block through
// its pointer alone (UtMemory::free_exe), whatever holder it came from.
class APageHeader {
  public:
    virtual ~APageHeader() = default;
    virtual void free_exe(void* ptr) = 0;

    // Writes the back-link word in front of `block`.
    void linkBlock(void* block) {
        auto* word = static_cast<uint32_t*>(block) - 1;
        *word = static_cast<uint32_t>(static_cast<char*>(block) - reinterpret_cast<char*>(this));
    }
    static APageHeader* ofBlock(void* block) {
        uint32_t distance = *(static_cast<uint32_t*>(block) - 1);
        return reinterpret_cast<APageHeader*>(static_cast<char*>(block) - distance);
    }
};

// A source of blocks. Holders are taken straight from the allocator: they are where managed
// memory comes from.
class AMemoryHolder : public RtUnmanagedObject {
  public:
    ~AMemoryHolder() override = default;
    // Returns `size` bytes aligned to `alignment` (at least 8), or null when the allocator fails.
    virtual void* malloc_exe(size_t size, int alignment) = 0;
    virtual void free_exe(APageHeader* header, void* ptr) = 0;
    // Returns every page to the allocator at once.
    virtual void clear() = 0;
    virtual bool healthCheck() = 0;

    // Largest single request a holder serves; keeps page arithmetic far from overflow.
    static constexpr size_t kMaxRequest = size_t(1) << 30;
    // Blocks are aligned to at least this so that pointers and doubles are safe on 64-bit hosts.
    static constexpr int kMinAlignment = 8;
};

}  // namespace puppet
