/*
 * Reads what all meshes share, turns the clip id into a list of mesh ids, and keeps the range of
 * draw orders. readV2 takes the fields in file order and calls setClipID only from version 11 on,
 * so older files leave the clip list null. The order range is static, shared by all models, and
 * widenTotalOrders only ever extends it.
 */
#include "puppet/core/draw/IDrawData.h"

#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/io/BReader.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet {

int IDrawData::totalMinOrder = 500;
int IDrawData::totalMaxOrder = 500;

void IDrawData::readV2(BReader& reader, MemoryParam* memory) {
    drawDataID = reader.readIdField<DrawDataID>(memory, MocKind::DrawDataID, "mesh: id", false);
    parentDeformerID =
        reader.readIdField<BaseDataID>(memory, MocKind::BaseDataID, "mesh: parent id", true);
    pivotManager =
        reader.readClassField<PivotManager>(memory, MocKind::PivotManager, "mesh: pivots");
    fileValue = reader.readInt();
    ordersPerCombination = reader.readArrayIntAsVector(memory);
    opacityPerCombination = reader.readArrayFloatAsVector(memory);
    if (reader.getFormatVersion() >= 11) {
        DrawDataID* clip =
            reader.readIdField<DrawDataID>(memory, MocKind::DrawDataID, "mesh: clip id", true);
        setClipID(clip, memory);
    }
}

void IDrawData::setClipID(DrawDataID* clip, MemoryParam* memory) {
    clipID = clip;
    // Cleared first, so that a null or empty id leaves no list from an earlier call.
    clipMeshIds = nullptr;
    if (!clip || clip->toString().empty()) return;
    const char* name = clip->c_str();
    int length = clip->toString().length();
    auto* list = new (memory) RtVector<DrawDataID*>(memory, 2);
    int commas = 0;
    for (int i = 0; i < length; ++i) commas += name[i] == ',';
    if (commas == 0) {
        list->push_back(clip);
    } else {
        // The pieces from the second on, then the first.
        DrawDataID* first = nullptr;
        int pieceStart = 0;
        // Runs to length inclusive, so that the last piece, with no comma after it, is closed too:
        // "A,BC" ends at i = 4 with a piece of 2 characters from position 2.
        for (int i = 0; i <= length; ++i) {
            if (i < length && name[i] != ',') continue;
            DrawDataID* piece = DrawDataID::getID(RefString(name + pieceStart, i - pieceStart));
            if (!first) {
                first = piece;
            } else {
                list->push_back(piece);
            }
            pieceStart = i + 1;
        }
        list->push_back(first);
    }
    clipMeshIds = list;
}

bool IDrawData::needTransform() const {
    return parentDeformerID && parentDeformerID != BaseDataID::DST_BASE_ID();
}

void IDrawData::widenTotalOrders(const RtVector<int>& orders) {
    for (int order : orders) {
        // The else is enough while the minimum is not above the maximum: an order below the one
        // cannot exceed the other.
        if (order < totalMinOrder) {
            totalMinOrder = order;
        } else if (order > totalMaxOrder) {
            totalMaxOrder = order;
        }
    }
}

}  // namespace puppet
