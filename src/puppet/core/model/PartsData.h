#pragma once

#include "puppet/core/io/ISerializableV2.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class PartsDataID;
class IBaseData;
class IDrawData;
class ModelContext;
class PartsDataContext;

// A drawing part: its deformers and meshes. The part owns both lists and their elements.
class PartsData : public ISerializableV2 {
  public:
    PartsData() { ++instanceCount; }
    ~PartsData() override { --instanceCount; }

    void readV2(BReader& reader, MemoryParam* memory) override;
    // The per-model state of this part: its opacity.
    PartsDataContext* init(ModelContext& ctx);
    // Empty lists, for a part made without a file.
    void initDirect(MemoryParam* memory);

    // Replace a list, destroying the previous one with its elements when it is another list.
    void setBaseData(RtVector<IBaseData*>* list);
    void setDrawData(RtVector<IDrawData*>* list);
    void addBaseData(IBaseData* deformer);
    void addDrawData(IDrawData* mesh);
    RtVector<IBaseData*>* getBaseData() const { return deformerList; }
    RtVector<IDrawData*>* getDrawData() const { return meshList; }
    PartsDataID* getPartsDataID() const { return partsID; }
    bool isVisible() const { return visible; }

    static int getInstanceCount() { return instanceCount; }

    // The first bit of the part in the file, kept as read; the runtime does not use it.
    bool flag = false;
    bool visible = true;
    PartsDataID* partsID = nullptr;
    RtVector<IBaseData*>* deformerList = nullptr;
    RtVector<IDrawData*>* meshList = nullptr;

  private:
    static int instanceCount;
};

}  // namespace puppet
