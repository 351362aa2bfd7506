/*
 * Interns names in a registry of this class alone, so equal text in another identifier class
 * yields a different object.
 */
#include "puppet/core/id/DrawDataID.h"

#include <cstring>

#include "puppet/core/id/IDRegistry.h"

namespace puppet {

IDTable<DrawDataID>* DrawDataID::idlist = nullptr;

DrawDataID* DrawDataID::getID(const RefString& name) {
    return intern(idlist, 256, name.ptr, name.length);
}

DrawDataID* DrawDataID::getID(const RtString& name) {
    return intern(idlist, 256, name.c_str(), name.length());
}

DrawDataID* DrawDataID::getID(const char* name) {
    // A null name gets length 0 without reaching strlen(), and intern() then returns null.
    return intern(idlist, 256, name, name ? static_cast<int>(std::strlen(name)) : 0);
}

void DrawDataID::releaseStored_notForClientCall() {
    releaseRegistry(idlist);
}

}  // namespace puppet
