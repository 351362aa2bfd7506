/*
 * Serialises a ModelImpl to the binary model format, depth first from the model down to float
 * arrays. Most object writers share one pattern: write a back reference and stop if the object is
 * already out, otherwise write its tag, its fields in a fixed order and then call endObject().
 * Objects are numbered as they end, so the order of calls is part of the format and cannot be
 * changed freely. The version decides which later fields are written: options from 8, opacities of
 * deformers and reflection from 10, clip ids from 11.
 */
#include "puppet/core/io/ModelWriter.h"

#include <string>

#include "puppet/core/deformer/AffineEnt.h"
#include "puppet/core/deformer/BDAffine.h"
#include "puppet/core/deformer/BDBoxGrid.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/io/BWriter.h"
#include "puppet/core/io/MocKind.h"
#include "puppet/core/model/AvatarPartsItem.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ParamDefFloat.h"
#include "puppet/core/model/ParamDefSet.h"
#include "puppet/core/model/PartsData.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet {

namespace {

// A list object (tag 15): the elements, then the list itself takes its number.
template <typename T, typename WriteElement>
void writeList(BWriter& out, const RtVector<T*>* list, WriteElement writeElement) {
    if (!list) {
        out.writeNullObject();
        return;
    }
    // A list reached a second time is written as a reference to the first, so sharing survives and
    // the content is not repeated.
    if (out.writeBackRef(list)) return;
    out.writeTag(MocTag::List);
    out.writeNum(static_cast<uint32_t>(list->size()));
    for (T* element : *list) {
        // Null elements are written too, because the count above already includes them and a
        // skipped one would shift all that follows.
        if (element) {
            writeElement(*element);
        } else {
            out.writeNullObject();
        }
    }
    out.endObject(list);
}

// The clip identifier that yields `list`: "A" for [A]; "A,B,C" for [B, C, A].
DrawDataID* clipIdOf(const RtVector<DrawDataID*>* list) {
    if (!list || list->empty()) return nullptr;
    if (list->size() == 1) return (*list)[0];
    std::string name = (*list)[list->size() - 1]->c_str();
    // Stops one short of the end, since the last id is already at the front of the name.
    for (int i = 0; i + 1 < list->size(); ++i) {
        name += ',';
        name += (*list)[i]->c_str();
    }
    return DrawDataID::getID(RefString(name.data(), static_cast<int>(name.size())));
}

}  // namespace

// The header is the three letters "moc" and a version byte. The end marker is added from version 8
// on, so older output simply ends after the model.
std::vector<uint8_t> ModelWriter::write(const ModelImpl& model, int version) {
    BWriter out;
    out.writeRaw("moc", 3);
    out.writeByte(version);
    ModelWriter writer(out, version);
    writer.writeModelImpl(model);
    if (version >= 8) out.writeInt(static_cast<int32_t>(MocTag::EndMarker));
    return out.takeBytes();
}

// The parameter set comes first, then the parts, and the canvas size last, unlike the text form,
// which starts with the canvas.
void ModelWriter::writeModelImpl(const ModelImpl& model) {
    if (out.writeBackRef(&model)) return;
    out.writeTag(MocClass::ModelImpl);
    if (model.paramDefSet) {
        writeParamDefSet(*model.paramDefSet);
    } else {
        out.writeNullObject();
    }
    writeList(out, model.partList, [this](const PartsData& p) { writePartsData(p); });
    out.writeInt(model.canvasWidth);
    out.writeInt(model.canvasHeight);
    out.endObject(&model);
}

void ModelWriter::writeParamDefSet(const ParamDefSet& set) {
    if (out.writeBackRef(&set)) return;
    out.writeTag(MocClass::ParamDefSet);
    writeList(out, set.paramDefinitions, [this](const ParamDefFloat& p) { writeParamDefFloat(p); });
    out.endObject(&set);
}

// The ID follows the three numbers here, while parts, deformers and meshes write theirs ahead of
// their lists.
void ModelWriter::writeParamDefFloat(const ParamDefFloat& param) {
    if (out.writeBackRef(&param)) return;
    out.writeTag(MocClass::ParamDefFloat);
    out.writeFloat(param.minValue);
    out.writeFloat(param.maxValue);
    out.writeFloat(param.defaultValue);
    out.writeID(MocTag::ParamID, param.paramID);
    out.endObject(&param);
}

// The list arrives as a void pointer and is cast back unchecked, so it must be an RtVector of
// IBaseData pointers. Null is allowed and is written as a null object.
void ModelWriter::writeDeformerList(const void* list) {
    writeList(out, static_cast<const RtVector<IBaseData*>*>(list),
              [this](const IBaseData& d) { writeDeformer(d); });
}

void ModelWriter::writeMeshList(const void* list) {
    writeList(out, static_cast<const RtVector<IDrawData*>*>(list),
              [this](const IDrawData& m) { writeMesh(m); });
}

void ModelWriter::writePartsData(const PartsData& part) {
    if (out.writeBackRef(&part)) return;
    out.writeTag(MocClass::PartsData);
    // The flag goes before the visibility. Both are single bits, so swapping the two calls would
    // give output of the same size with the meanings exchanged.
    out.writeBit(part.flag);
    out.writeBit(part.visible);
    out.writeID(MocTag::PartsDataID, part.partsID);
    writeDeformerList(part.deformerList);
    writeMeshList(part.meshList);
    out.endObject(&part);
}

// Meshes come before deformers here, the reverse of writePartsData().
void ModelWriter::writeAvatarPartsItem(const AvatarPartsItem& item) {
    if (out.writeBackRef(&item)) return;
    out.writeTag(MocClass::AvatarPartsItem);
    out.writeID(MocTag::PartsDataID, item.partsID);
    writeMeshList(item.meshList);
    writeDeformerList(item.deformerList);
    out.endObject(&item);
}

void ModelWriter::writePivotManager(const PivotManager& pivots) {
    if (out.writeBackRef(&pivots)) return;
    out.writeTag(MocClass::PivotManager);
    writeList(out, pivots.pivotsByParam, [this](const ParamPivots& p) { writeParamPivots(p); });
    out.endObject(&pivots);
}

void ModelWriter::writeParamPivots(const ParamPivots& pivots) {
    if (out.writeBackRef(&pivots)) return;
    out.writeTag(MocClass::ParamPivots);
    out.writeID(MocTag::ParamID, pivots.paramID);
    out.writeInt(pivots.pivotCount);
    // The count is written on its own and again with the array, which is given a length of 0 when
    // there are no values.
    out.writeFloatArrayObject(pivots.pivotValues, pivots.pivotValues ? pivots.pivotCount : 0);
    out.endObject(&pivots);
}

// A missing list is written as fully opaque, with one 1.0 for each pivot combination, or a single
// 1.0 without a pivot manager. A negative combination count is taken as 0, as it would otherwise
// become a huge unsigned length.
void ModelWriter::writeOpacities(const void* list, const PivotManager* pivots) {
    const auto* opacities = static_cast<const RtVector<float>*>(list);
    if (opacities) {
        out.writeArrayFloat(opacities->getPtr(), opacities->size());
        return;
    }
    int64_t n = pivots ? pivots->getCombinationCount() : 1;
    if (n < 0) n = 0;
    out.writeNum(static_cast<uint32_t>(n));
    for (int64_t i = 0; i < n; ++i) out.writeFloat(1.0f);
}

// The deformer's own ID goes first and its parent second. Both carry the same tag, so only the
// order tells them apart.
void ModelWriter::writeDeformerBody(const IBaseData& deformer) {
    out.writeID(MocTag::BaseDataID, deformer.baseDataID);
    out.writeID(MocTag::BaseDataID, deformer.parentDeformerID);
}

void ModelWriter::writeDeformer(const IBaseData& deformer) {
    if (out.writeBackRef(&deformer)) return;
    if (deformer.getType() == IBaseData::TYPE_BD_AFFINE) {
        const auto& d = static_cast<const BDAffine&>(deformer);
        out.writeTag(MocClass::BDAffine);
        writeDeformerBody(d);
        if (d.pivotManager) {
            writePivotManager(*d.pivotManager);
        } else {
            out.writeNullObject();
        }
        writeList(out, d.affines, [this](const AffineEnt& e) { writeAffineEnt(e); });
        // Written only from version 10 on; for older versions the opacities of a deformer are
        // dropped.
        if (version >= 10) writeOpacities(d.opacityPerCombination, d.pivotManager);
    } else {
        const auto& d = static_cast<const BDBoxGrid&>(deformer);
        out.writeTag(MocClass::BDBoxGrid);
        writeDeformerBody(d);
        // The y count goes before the x count, the opposite of "cells" in the text form.
        out.writeInt(d.divY);
        out.writeInt(d.divX);
        if (d.pivotManager) {
            writePivotManager(*d.pivotManager);
        } else {
            out.writeNullObject();
        }
        // A grid has one more point than cells in each direction. For divX 2 and divY 3 that is 3
        // * 4 = 12 points, so 24 floats.
        int floats = 2 * (d.divX + 1) * (d.divY + 1);
        // Follows the same steps as writeList(), spelled out because the elements are bare float
        // arrays whose length has to be passed along with them.
        if (!d.pointsPerCombination) {
            out.writeNullObject();
        } else if (!out.writeBackRef(d.pointsPerCombination)) {
            out.writeTag(MocTag::List);
            out.writeNum(static_cast<uint32_t>(d.pointsPerCombination->size()));
            for (const float* grid : *d.pointsPerCombination) {
                out.writeFloatArrayObject(grid, grid ? floats : 0);
            }
            out.endObject(d.pointsPerCombination);
        }
        if (version >= 10) writeOpacities(d.opacityPerCombination, d.pivotManager);
    }
    out.endObject(&deformer);
}

void ModelWriter::writeAffineEnt(const AffineEnt& frame) {
    if (out.writeBackRef(&frame)) return;
    out.writeTag(MocClass::AffineEnt);
    out.writeFloat(frame.originX);
    out.writeFloat(frame.originY);
    out.writeFloat(frame.scaleX);
    out.writeFloat(frame.scaleY);
    out.writeFloat(frame.rotationDeg);
    // Before version 10 a frame ends after the rotation, and any reflection is lost.
    if (version >= 10) {
        out.writeBoolean(frame.reflectX);
        out.writeBoolean(frame.reflectY);
    }
    out.endObject(&frame);
}

void ModelWriter::writeMesh(const IDrawData& mesh) {
    if (out.writeBackRef(&mesh)) return;
    const auto& m = static_cast<const DDTexture&>(mesh);
    out.writeTag(MocClass::DDTexture);
    out.writeID(MocTag::DrawDataID, m.drawDataID);
    out.writeID(MocTag::BaseDataID, m.parentDeformerID);
    if (m.pivotManager) {
        writePivotManager(*m.pivotManager);
    } else {
        out.writeNullObject();
    }
    out.writeInt(m.fileValue);
    // Without a list a count of 0 is written, not a null object. Unlike writeOpacities(), the mesh
    // fills in no defaults for its orders or opacities.
    if (m.ordersPerCombination) {
        out.writeArrayInt(m.ordersPerCombination->getPtr(), m.ordersPerCombination->size());
    } else {
        out.writeNum(0);
    }
    if (m.opacityPerCombination) {
        out.writeArrayFloat(m.opacityPerCombination->getPtr(), m.opacityPerCombination->size());
    } else {
        out.writeNum(0);
    }
    // A clipID already set on the mesh is used as it is. A mesh built from text has only the list
    // set by the builder, and clipIdOf() then makes the joined name from it.
    if (version >= 11)
        out.writeID(MocTag::DrawDataID, m.clipID ? m.clipID : clipIdOf(m.clipMeshIds));
    out.writeInt(m.textureNo);
    out.writeInt(m.numPoints);
    out.writeInt(m.triangleCount);
    // The length passed is the number of indices, three for each triangle, not the number of
    // triangles.
    out.writeUShortArrayObject(m.indexArray, m.indexArray ? 3 * m.triangleCount : 0);
    if (!m.pointsPerCombination) {
        out.writeNullObject();
    } else if (!out.writeBackRef(m.pointsPerCombination)) {
        out.writeTag(MocTag::List);
        out.writeNum(static_cast<uint32_t>(m.pointsPerCombination->size()));
        for (const float* shape : *m.pointsPerCombination) {
            out.writeFloatArrayObject(shape, shape ? 2 * m.numPoints : 0);
        }
        out.endObject(m.pointsPerCombination);
    }
    out.writeFloatArrayObject(m.uvCoords, m.uvCoords ? 2 * m.numPoints : 0);
    // The colour follows only when its bit is set in the options just written, so a reader has to
    // look at the options to know whether it is there.
    if (version >= 8) {
        out.writeInt(m.meshOptions);
        if (m.meshOptions & DDTexture::OPTION_COLOR) out.writeInt(m.colorValue);
    }
    out.endObject(&mesh);
}

}  // namespace puppet
