/*
 * Forwards the accepted forms of a name to the shared interning, with a registry separate from the
 * other identifier classes.
 */
#include "puppet/core/id/ParamID.h"

#include <cstring>

#include "puppet/core/id/IDRegistry.h"

namespace puppet {

IDTable<ParamID>* ParamID::idlist = nullptr;

ParamID* ParamID::getID(const RefString& name) {
    return intern(idlist, 64, name.ptr, name.length);
}

ParamID* ParamID::getID(const RtString& name) {
    return intern(idlist, 64, name.c_str(), name.length());
}

ParamID* ParamID::getID(const char* name) {
    return intern(idlist, 64, name, name ? static_cast<int>(std::strlen(name)) : 0);
}

void ParamID::releaseStored_notForClientCall() {
    // Pointers obtained from getID() dangle after this, as the identifiers are deleted with the
    // registry.
    releaseRegistry(idlist);
}

}  // namespace puppet
