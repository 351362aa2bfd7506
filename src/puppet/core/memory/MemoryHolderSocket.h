#pragma once

#include "puppet/core/memory/AMemoryHolder.h"

namespace puppet {

// Hands another holder to MemoryParams without handing over its ownership: clear() and
// destruction leave the target alone.
class MemoryHolderSocket : public AMemoryHolder {
  public:
    explicit MemoryHolderSocket(AMemoryHolder* holder) : target(holder) {}

    void* malloc_exe(size_t size, int alignment) override {
        return target->malloc_exe(size, alignment);
    }
    void free_exe(APageHeader* header, void* ptr) override { target->free_exe(header, ptr); }
    void clear() override {}
    bool healthCheck() override { return target->healthCheck(); }

  private:
    AMemoryHolder* target;
};

}  // namespace puppet
