/*
 * Sets up and tears down the memory that interned identifiers live in; intern() returns null
 * outside that span.
 */
#include "puppet/core/id/ID.h"

#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/memory/MemoryHolderFixed.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"

namespace puppet {

MemoryHolderFixed* ID::holder = nullptr;
MemoryParam* ID::memoryParam = nullptr;

ID::ID(const RefString& name) : id(name, memoryParam) {}

void ID::staticInit_notForClientCall() {
    // A repeated call keeps the existing holder, so identifiers already handed out stay valid.
    if (holder) return;
    holder = new MemoryHolderFixed("ID", RtAllocator::MAIN, 2048);
    memoryParam = new (UtMemory::staticMemoryParam) MemoryParam(holder);
}

void ID::staticRelease_notForClientCall() {
    // Registries go first because their identifiers were allocated through memoryParam; the holder
    // goes last because memoryParam was built on it.
    ParamID::releaseStored_notForClientCall();
    PartsDataID::releaseStored_notForClientCall();
    BaseDataID::releaseStored_notForClientCall();
    DrawDataID::releaseStored_notForClientCall();
    delete memoryParam;
    memoryParam = nullptr;
    delete holder;
    holder = nullptr;
}

}  // namespace puppet
