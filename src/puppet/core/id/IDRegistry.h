#pragma once

// Template bodies of the identifier registries, included by the identifier classes' sources.

#include "puppet/core/id/ID.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

template <typename T>
T* ID::intern(RtVector<T*>*& registry, int initialCapacity, const char* bytes, int length) {
    if (!memoryParam || !bytes || length < 0) {
        if (!memoryParam) UtDebug::println("getID() called while the runtime is not started");
        return nullptr;
    }
    if (!registry) {
        registry = new (UtMemory::staticMemoryParam)
            RtVector<T*>(UtMemory::staticMemoryParam, initialCapacity);
    }
    for (int i = registry->size() - 1; i >= 0; --i) {
        T* existing = (*registry)[i];
        if (existing->id.equals(bytes, length)) return existing;
    }
    T* created = new (memoryParam) T(RefString(bytes, length));
    registry->push_back(created);
    return created;
}

template <typename T>
void ID::releaseRegistry(RtVector<T*>*& registry) {
    if (!registry) return;
    for (T* id : *registry) delete id;
    delete registry;
    registry = nullptr;
}

}  // namespace puppet
