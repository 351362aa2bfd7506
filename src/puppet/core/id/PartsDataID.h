/*
 * Declares name lookup and release for one identifier class.
 */
#pragma once

#include "puppet/core/id/ID.h"

namespace puppet {

class PartsDataID : public ID {
  public:
    static PartsDataID* getID(const RefString& name);
    static PartsDataID* getID(const RtString& name);
    static PartsDataID* getID(const char* name);
    static void releaseStored_notForClientCall();
    explicit PartsDataID(const RefString& name) : ID(name) {}

  private:
    // Null until intern() first creates it, and again after release.
    static IDTable<PartsDataID>* idlist;
};

}  // namespace puppet
