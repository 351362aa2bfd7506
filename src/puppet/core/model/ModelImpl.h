#pragma once

#include "puppet/core/io/ISerializableV2.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class MemoryHolderFixed;
class ParamDefSet;
class PartsData;

// Root of a loaded model: the parameter definitions, the parts in drawing-part order and the
// canvas size. Everything read or built for the model lives in its two arenas ("ModelImpl" and
// "ModelImpl-GPU") and goes with it in one step; the objects inside own nothing outside them,
// so they are not destroyed one by one (a file may share one object between several owners).
class ModelImpl : public ISerializableV2 {
  public:
    ModelImpl();
    ~ModelImpl() override;
    ModelImpl(const ModelImpl&) = delete;
    ModelImpl& operator=(const ModelImpl&) = delete;

    // Reads the children with the model's own memory, whatever `memory` the caller passed.
    void readV2(BReader& reader, MemoryParam* memory) override;
    // An empty model: no parameters, no parts.
    void initDirect();

    MemoryParam* getMemoryParam() const { return memoryParam; }
    ParamDefSet* getParamDefSet() const { return paramDefSet; }
    RtVector<PartsData*>* getPartsDataList() const { return partList; }
    int getCanvasWidth() const { return canvasWidth; }
    int getCanvasHeight() const { return canvasHeight; }

    static int getInstanceCount() { return instanceCount; }

    ParamDefSet* paramDefSet = nullptr;
    RtVector<PartsData*>* partList = nullptr;
    int canvasWidth = 0;
    int canvasHeight = 0;

  private:
    MemoryHolderFixed* holderMain;
    MemoryHolderFixed* holderGPU;
    MemoryParam* memoryParam;
    static int instanceCount;
};

}  // namespace puppet
