#pragma once

#include <cstdint>

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/model/PivotManager.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class APuppetModel;
class BaseDataID;
class ClippingManagerOpenGL;
class DrawDataID;
class DrawParam;
class IBaseContext;
class IBaseData;
class IDrawContext;
class IDrawData;
class MemoryHolderFixed;
class MemoryParam;
class ParamID;
class PartsData;
class PartsDataContext;
class PartsDataID;

// The per-instance state of a loaded model: the parameter table, a context for every part,
// deformer and mesh, the deformer update order and the draw-order lists. The model's file data
// belongs to the owning APuppetModel and is only read here.
//
// Cost: init allocates every context and vertex array once (in the context's own arenas);
// update touches only the items whose parameters changed, plus one pass over the meshes for the
// draw order, and allocates nothing.
class ModelContext : public RtObject {
  public:
    static constexpr unsigned short NO_MESH = 0xFFFF;
    // Widest span of draw orders kept as one bucket per order.
    static constexpr int MAX_ORDER_BUCKETS = 1 << 16;

    explicit ModelContext(APuppetModel* model);
    ~ModelContext() override;
    ModelContext(const ModelContext&) = delete;
    ModelContext& operator=(const ModelContext&) = delete;

    // Builds every context from the owner's model; again after a reload (restarting the
    // parameter table from the file's definitions).
    void init();
    // Once per frame: parameters -> pivots -> deformers -> meshes -> draw order.
    void update();
    // Paints every mesh in draw order, after the clipping masks of this frame.
    void draw(DrawParam& dp);
    void preDraw(DrawParam&) {}
    ClippingManagerOpenGL* getClippingManager() const { return clippingManager; }
    // Destroys every context and list.
    void release();
    void deviceLost();

    // Index in the respective list (searched from the last entry), -1 when absent.
    int getBaseDataIndex(BaseDataID* id) const;
    int getDrawDataIndex(DrawDataID* id) const;
    int getPartsDataIndex(PartsDataID* id) const;
    // Replaces a deformer in the update order when the index is inside it.
    void setBaseData(int index, IBaseData* deformer);

    // Ignored outside the parts.
    void setPartsOpacity(int index, float opacity);
    // The index must name a part.
    float getPartsOpacity(int index) const;

    // --- Parameters
    // Appends a parameter (its updated flag set) and returns its number.
    int addFloatParam(ParamID* id, float value, float min, float max);
    // The parameter's number; an unknown one is added with value 0 and range ±1000000.
    int getParamIndex(ParamID* id);
    // NaN becomes 0; the value is clamped to the range; an index beyond the table is ignored.
    void setParamFloat(unsigned index, float value);
    float getParamFloat(unsigned index) const { return currentValues->getPtr()[index]; }
    float getParamMin(unsigned index) const { return minValues->getPtr()[index]; }
    float getParamMax(unsigned index) const { return maxValues->getPtr()[index]; }
    int getParamCount() const { return paramIds->size(); }
    ParamID* getParamID(int index) const { return (*paramIds)[index]; }
    void saveParam();
    void loadParam();
    bool isParamUpdated(int index) const { return paramUpdated->getPtr()[index] != 0; }
    // True until the first update after construction or init: every item recomputes.
    bool requireSetup() const { return setupPending; }
    int getInitVersion() const { return initGeneration; }

    // The pivot scratch tables, reused by every item in turn.
    unsigned short* getTmpPivotTableIndicesRef() { return cornerTable; }
    float* getTmpT_ArrayRef() { return cornerFactors; }

    // --- Lists (index-parallel with their contexts)
    int getDeformerCount() const { return deformerList->size(); }
    IBaseData* getBaseData(int index) const { return (*deformerList)[index]; }
    IBaseContext* getBaseContext(int index) const { return (*deformerContexts)[index]; }
    int getMeshCount() const { return meshList->size(); }
    IDrawData* getDrawData(int index) const { return (*meshList)[index]; }
    IDrawContext* getDrawContext(int index) const { return (*meshContexts)[index]; }
    int getPartCount() const { return partList->size(); }
    PartsData* getPartsData(int index) const { return (*partList)[index]; }
    PartsDataContext* getPartsContext(int index) const { return (*partContexts)[index]; }
    RtVector<IDrawData*>* getMeshList() const { return meshList; }
    RtVector<IDrawContext*>* getMeshContexts() const { return meshContexts; }

    // Calls fn(meshIndex) for every mesh that drawing paints, in painting order (lowest draw
    // order first, ties in model order): those available and not outside their range. Each
    // one's part opacity is copied into its context first, as drawing needs it.
    template <typename Fn>
    void forEachMeshToPaint(Fn&& fn);

    MemoryParam* getMemoryParam() const { return memoryParam; }
    APuppetModel* getModel() const { return owner; }

  private:
    void createLists();
    // The draw-order lists from the distinct orders of this update (stable in model order).
    void chainByDistinctOrders();
    void orderDeformers(RtVector<IBaseData*>& pending, RtVector<IBaseContext*>& pendingContexts);

    APuppetModel* owner;
    bool setupPending = true;
    int initGeneration = -1;

    MemoryHolderFixed* holderMain;
    MemoryHolderFixed* holderGPU;
    MemoryParam* memoryParam;

    // Parameter table, index-parallel.
    RtVector<ParamID*>* paramIds = nullptr;
    RtVector<float>* currentValues = nullptr;
    RtVector<float>* previousValues = nullptr;
    RtVector<float>* minValues = nullptr;
    RtVector<float>* maxValues = nullptr;
    RtVector<float>* savedValues = nullptr;
    RtVector<uint8_t>* paramUpdated = nullptr;

    RtVector<IBaseData*>* deformerList = nullptr;
    RtVector<IDrawData*>* meshList = nullptr;
    RtVector<PartsData*>* partList = nullptr;
    RtVector<IBaseContext*>* deformerContexts = nullptr;
    RtVector<IDrawContext*>* meshContexts = nullptr;
    RtVector<PartsDataContext*>* partContexts = nullptr;

    RtVector<unsigned short>* firstMeshOfOrder = nullptr;
    RtVector<unsigned short>* lastMeshOfOrder = nullptr;
    RtVector<unsigned short>* nextMeshOfSameOrder = nullptr;

    ClippingManagerOpenGL* clippingManager = nullptr;

    unsigned short cornerTable[PivotManager::MAX_CORNERS + 1];
    float cornerFactors[PivotManager::MAX_BLEND_PARAMS + 1];
};

}  // namespace puppet

#include "puppet/core/draw/IDrawContext.h"
#include "puppet/core/model/PartsDataContext.h"

namespace puppet {

template <typename Fn>
void ModelContext::forEachMeshToPaint(Fn&& fn) {
    const unsigned short* first = firstMeshOfOrder->getPtr();
    const unsigned short* next = nextMeshOfSameOrder->getPtr();
    int orders = firstMeshOfOrder->size();
    int meshes = meshContexts->size();
    for (int k = 0; k < orders; ++k) {
        // Chains run in model order; an index that does not grow ends one, so nothing can loop.
        for (int i = first[k]; i != NO_MESH && i < meshes;) {
            IDrawContext* context = (*meshContexts)[i];
            if (context->available && !context->outsideRange) {
                context->partsOpacity = (*partContexts)[context->ownerPartIndex]->partsOpacity;
                fn(i);
            }
            int n = next[i];
            if (n == NO_MESH || n <= i) break;
            i = n;
        }
    }
}

}  // namespace puppet
