/*
 * Picks which of two holders allocations go to. The selected type and the cached current holder
 * are kept in step: each setter refreshes the cache when its own type is selected, and
 * setAllocType refreshes it through getMemoryHolder.
 */
#include "puppet/core/memory/MemoryParam.h"

#include "puppet/core/util/UtDebug.h"

namespace puppet {

MemoryParam::MemoryParam(AMemoryHolder* mainHolder, AMemoryHolder* gpuHolder)
    : main(mainHolder), gpu(gpuHolder), current(mainHolder) {}

void MemoryParam::setMemoryHolderMain(AMemoryHolder* holder) {
    main = holder;
    if (allocType == 0) current = holder;
}

void MemoryParam::setMemoryHolderGPU(AMemoryHolder* holder) {
    gpu = holder;
    // Passing null while type 1 is selected makes current fall back to the main holder.
    if (allocType == 1) current = getMemoryHolder(1);
}

AMemoryHolder* MemoryParam::getMemoryHolder(int type) {
    switch (type) {
        case 0:
            return main;
        case 1:
            if (gpu) return gpu;
            UtDebug::println(
                "memoryHolderGPU is NULL , but selected :: %d @MemoryParam#getMemoryHolder()",
                type);
            return main;
        default:
            UtDebug::println("alloc type not implmented :: %d @MemoryParam#getMemoryHolder()",
                             type);
            return main;
    }
}

int MemoryParam::setAllocType(int type) {
    int previous = allocType;
    allocType = type;
    // An unknown type is stored as given, but current then becomes the main holder.
    current = getMemoryHolder(type);
    return previous;
}

}  // namespace puppet
