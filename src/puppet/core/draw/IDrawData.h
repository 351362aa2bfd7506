#pragma once

#include "puppet/core/io/ISerializableV2.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class BaseDataID;
class DrawDataID;
class DrawParam;
class IDrawContext;
class ModelContext;
class PivotManager;

// A mesh: what the file gives every kind of mesh (its id, parent deformer, pivots, and per
// pivot combination a draw order and an opacity, and the meshes that clip it).
class IDrawData : public ISerializableV2 {
  public:
    static constexpr int TYPE_DD_TEXTURE = 2;

    // Reads the part common to every mesh.
    void readV2(BReader& reader, MemoryParam* memory) override;
    virtual int getType() const { return 0; }

    // The per-model state of this mesh (owned by the model context).
    virtual IDrawContext* init(ModelContext& ctx) = 0;
    // This update's draw order and opacity (and, in the kinds of mesh, points).
    virtual void setupInterpolate(ModelContext& ctx, IDrawContext* context);
    // Carries the points through the parent deformer and decides whether the mesh is drawn.
    virtual void setupTransform(ModelContext& ctx, IDrawContext* context) = 0;
    virtual void preDraw(DrawParam&, ModelContext&, IDrawContext*) {}
    // Hands the mesh's triangles to the draw parameters (into the mask when one is selected).
    virtual void draw(DrawParam&, ModelContext&, IDrawContext*) {}
    // Tells the mesh that the graphics context was lost; nothing is kept to release.
    virtual void deviceLost(IDrawContext*) {}

    bool needTransform() const;
    DrawDataID* getDrawDataID() const { return drawDataID; }
    BaseDataID* getTargetBaseDataID() const { return parentDeformerID; }

    // Builds clipMeshIds from a clip identifier: "A" gives [A]; "A,B,C" gives [B, C, A]; an
    // empty name or null gives no list.
    void setClipID(DrawDataID* clipID, MemoryParam* memory);

    // The lowest and highest draw order of every model loaded so far (both start at 500);
    // draw-order buckets are sized from them. Widened only by models that loaded.
    static int totalMinOrder;
    static int totalMaxOrder;
    static void widenTotalOrders(const RtVector<int>& orders);

    PivotManager* pivotManager = nullptr;
    // The fourth value of the mesh in the file, kept as read; the runtime does not use it.
    int fileValue = 0;
    // The clip identifier as read (version 11 and later), and the list made from it.
    DrawDataID* clipID = nullptr;
    RtVector<DrawDataID*>* clipMeshIds = nullptr;
    DrawDataID* drawDataID = nullptr;
    // Null or "DST_BASE": the model canvas.
    BaseDataID* parentDeformerID = nullptr;
    RtVector<int>* ordersPerCombination = nullptr;
    RtVector<float>* opacityPerCombination = nullptr;
};

}  // namespace puppet
