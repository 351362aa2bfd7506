#pragma once

#include "puppet/core/id/ID.h"

namespace puppet {

class BaseDataID : public ID {
  public:
    static BaseDataID* getID(const RefString& name);
    static BaseDataID* getID(const RtString& name);
    static BaseDataID* getID(const char* name);
    static void releaseStored_notForClientCall();
    // The identifier "DST_BASE" (the model canvas as a deformer target), interned on first use.
    static BaseDataID* DST_BASE_ID();
    static BaseDataID* dstBaseId;
    explicit BaseDataID(const RefString& name) : ID(name) {}

  private:
    static IDTable<BaseDataID>* idlist;
};

}  // namespace puppet
