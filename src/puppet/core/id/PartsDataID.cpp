/*
 * Looks names up in this class's own registry, creating the identifier when a name is new.
 */
#include "puppet/core/id/PartsDataID.h"

#include <cstring>

#include "puppet/core/id/IDRegistry.h"

namespace puppet {

IDTable<PartsDataID>* PartsDataID::idlist = nullptr;

PartsDataID* PartsDataID::getID(const RefString& name) {
    // The length travels with the bytes, so the referenced name needs no terminating zero.
    return intern(idlist, 64, name.ptr, name.length);
}

PartsDataID* PartsDataID::getID(const RtString& name) {
    return intern(idlist, 64, name.c_str(), name.length());
}

PartsDataID* PartsDataID::getID(const char* name) {
    return intern(idlist, 64, name, name ? static_cast<int>(std::strlen(name)) : 0);
}

void PartsDataID::releaseStored_notForClientCall() {
    releaseRegistry(idlist);
}

}  // namespace puppet
