/*
 * Declares a per-class front to the shared name interning.
 */
#pragma once

#include "puppet/core/id/ID.h"

namespace puppet {

class ParamID : public ID {
  public:
    static ParamID* getID(const RefString& name);
    static ParamID* getID(const RtString& name);
    static ParamID* getID(const char* name);
    static void releaseStored_notForClientCall();
    // Public so that ID::intern() can build it.
    explicit ParamID(const RefString& name) : ID(name) {}

  private:
    static IDTable<ParamID>* idlist;
};

}  // namespace puppet
