/*
 * Binds the shared name interning to this class's own registry and caches one identifier from it.
 */
#include "puppet/core/id/BaseDataID.h"

#include <cstring>

#include "puppet/core/id/IDRegistry.h"

namespace puppet {

IDTable<BaseDataID>* BaseDataID::idlist = nullptr;
BaseDataID* BaseDataID::dstBaseId = nullptr;
BaseDataID* BaseDataID::getID(const RefString& name) {
    return intern(idlist, 128, name.ptr, name.length);
}

BaseDataID* BaseDataID::getID(const RtString& name) {
    return intern(idlist, 128, name.c_str(), name.length());
}

BaseDataID* BaseDataID::getID(const char* name) {
    return intern(idlist, 128, name, name ? static_cast<int>(std::strlen(name)) : 0);
}

void BaseDataID::releaseStored_notForClientCall() {
    releaseRegistry(idlist);
    // The cached identifier was deleted with the registry, so keeping the pointer would leave it
    // dangling.
    dstBaseId = nullptr;
}

BaseDataID* BaseDataID::DST_BASE_ID() {
    // A null result from before the runtime starts is not kept; the next call tries again.
    if (!dstBaseId) dstBaseId = getID("DST_BASE");
    return dstBaseId;
}

}  // namespace puppet
