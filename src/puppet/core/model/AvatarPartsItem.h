#pragma once

#include "puppet/core/io/ISerializableV2.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class PartsDataID;
class PartsData;
class IBaseData;
class IDrawData;

// An alternative content for a part: its own deformers and meshes, handed to the part on demand.
class AvatarPartsItem : public ISerializableV2 {
  public:
    void readV2(BReader& reader, MemoryParam* memory) override;
    // Hands both lists to `part` (which destroys its previous lists) and gives up ownership.
    void replacePartsData(PartsData* part);

    PartsDataID* partsID = nullptr;
    RtVector<IDrawData*>* meshList = nullptr;
    RtVector<IBaseData*>* deformerList = nullptr;
};

}  // namespace puppet
