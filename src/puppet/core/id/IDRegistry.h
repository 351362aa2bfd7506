/*
 * Finds or creates the single object for a name, by linear probing over a table of indices into
 * the creation-order list. intern() sizes the table before it searches, so the slot where a failed
 * search ends is still right for the insertion. Table and list use the static memory, the
 * identifiers the ID memory.
 */
#pragma once

// Template bodies of the identifier registries, included by the identifier classes' sources.

#include "puppet/core/id/ID.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

template <typename T>
T* ID::intern(IDTable<T>*& registry, int initialCapacity, const char* bytes, int length) {
    if (!memoryParam || !bytes || length < 0) {
        if (!memoryParam) UtDebug::println("getID() called while the runtime is not started");
        return nullptr;
    }
    if (!registry) {
        registry = new (UtMemory::staticMemoryParam)
            IDTable<T>(UtMemory::staticMemoryParam, initialCapacity);
    }
    RtVector<T*>& list = registry->list;
    RtVector<int>& slots = registry->slots;
    const uint32_t hash = static_cast<uint32_t>(RtString::hashOf(bytes, length));
    auto slotHash = [](uint32_t h) { return h ^ (h >> 15); };
    // At most half the slots are filled, so every probe meets a free one and ends. With 64 slots,
    // a call made at 32 identifiers grows the table to 128, since 2 * 33 is 66.
    if (slots.size() < 2 * (list.size() + 1)) {
        int size = slots.size() ? 2 * slots.size() : 64;
        while (size < 2 * (list.size() + 1)) size *= 2;
        slots.assign(size, -1);
        for (int i = 0; i < list.size(); ++i) {
            // Stored hashes are reused, so getHashcode() must agree with RtString::hashOf() for
            // the same bytes.
            uint32_t h = static_cast<uint32_t>(list[i]->id.getHashcode());
            int slot = static_cast<int>(slotHash(h) & uint32_t(size - 1));
            while (slots[slot] >= 0) slot = (slot + 1) & (size - 1);
            slots[slot] = i;
        }
    }
    const int mask = slots.size() - 1;
    int slot = static_cast<int>(slotHash(hash) & uint32_t(mask));
    for (; slots[slot] >= 0; slot = (slot + 1) & mask) {
        T* existing = list[slots[slot]];
        if (static_cast<uint32_t>(existing->id.getHashcode()) == hash &&
            existing->id.equals(bytes, length)) {
            return existing;
        }
    }
    T* created = new (memoryParam) T(RefString(bytes, length));
    slots[slot] = list.size();
    list.push_back(created);
    return created;
}

template <typename T>
void ID::releaseRegistry(IDTable<T>*& registry) {
    if (!registry) return;
    for (T* id : registry->list) delete id;
    delete registry;
    registry = nullptr;
}

}  // namespace puppet
