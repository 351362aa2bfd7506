/*
 * Gives one identifier class its own lookup and release; identifiers should come from getID(), as
 * direct construction bypasses the registry.
 */
#pragma once

#include "puppet/core/id/ID.h"

namespace puppet {

class DrawDataID : public ID {
  public:
    static DrawDataID* getID(const RefString& name);
    static DrawDataID* getID(const RtString& name);
    static DrawDataID* getID(const char* name);
    static void releaseStored_notForClientCall();
    explicit DrawDataID(const RefString& name) : ID(name) {}

  private:
    static IDTable<DrawDataID>* idlist;
};

}  // namespace puppet
