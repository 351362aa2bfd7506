// puppet info MODEL.moc — what a model file holds, as JSON: version, canvas, parameters, parts,
// deformers and meshes in model order.

#include "Command.h"
#include "JsonWriter.h"
#include "ModelLoad.h"
#include "puppet/core/deformer/BDAffine.h"
#include "puppet/core/deformer/BDBoxGrid.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ParamDefFloat.h"
#include "puppet/core/model/ParamDefSet.h"
#include "puppet/core/model/PartsData.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet::tool {

namespace {

// Prints the contents of a model file as one JSON object. runInfo loads the model, then walks the
// part list three times: for the parts with the ids of what they hold, for the deformers in full
// and for the meshes in full. Ids tie the sections together, and writeId, writeParent and
// writePivots give them and the pivots the same form throughout. The text is gathered in the
// writer and printed at the end.
void writeId(JsonWriter& w, const ID* id) {
    if (id) {
        w.string(std::string_view(id->c_str(), size_t(id->toString().length())));
    } else {
        w.null();
    }
}

// The canvas as a parent ("DST_BASE" or none) prints as null.
void writeParent(JsonWriter& w, const BaseDataID* parent) {
    // Compares pointers, not text, so it relies on the canvas id being one shared object. The null
    // it passes on makes writeId print null.
    writeId(w, parent == BaseDataID::DST_BASE_ID() ? nullptr : parent);
}

// Writes the key and its array, one object per parameter with its pivot values. The array is
// written even without a manager or a pivot list, so "pivots" is always there and may be [].
void writePivots(JsonWriter& w, const PivotManager* pm) {
    w.key("pivots").beginArray();
    if (pm && pm->pivotsByParam) {
        for (const ParamPivots* p : *pm->pivotsByParam) {
            w.beginObject().key("param");
            writeId(w, p->paramID);
            w.key("values").beginArray();
            // The values are a bare array whose length is known from pivotCount alone.
            for (int i = 0; i < p->pivotCount; ++i) w.number(shortestFloat(p->pivotValues[i]));
            w.endArray().endObject();
        }
    }
    w.endArray();
}

}  // namespace

int runInfo(int argc, char** argv, std::FILE* out) {
    if (argc != 2) return usageError("info", "expects exactly one MODEL.moc");
    // Holds the model for the whole function; the reference taken below is good only while loaded
    // lives.
    LoadedModel loaded(argv[1]);
    if (!loaded.model) {
        loaded.printError(out);
        return EXIT_FAILURE_;
    }
    const ModelImpl& model = *loaded.model;
    JsonWriter w;
    w.beginObject().key("version").integer(loaded.version);
    w.key("canvas").beginArray().integer(model.canvasWidth).integer(model.canvasHeight).endArray();
    w.key("params").beginArray();
    for (const ParamDefFloat* p : *model.paramDefSet->paramDefinitions) {
        w.beginObject().key("id");
        writeId(w, p->paramID);
        // shortestFloat gives the number its text, here and for the other float values.
        w.key("min").number(shortestFloat(p->minValue));
        w.key("max").number(shortestFloat(p->maxValue));
        w.key("default").number(shortestFloat(p->defaultValue));
        w.endObject();
    }
    w.endArray().key("parts").beginArray();
    for (const PartsData* part : *model.partList) {
        w.beginObject().key("id");
        writeId(w, part->partsID);
        w.key("visible").boolean(part->visible);
        w.key("deformers").beginArray();
        // Ids only; the details follow in the top-level "deformers" and "meshes" arrays, in the
        // same order.
        for (const IBaseData* d : *part->deformerList) writeId(w, d->baseDataID);
        w.endArray().key("meshes").beginArray();
        for (const IDrawData* m : *part->meshList) writeId(w, m->drawDataID);
        w.endArray().endObject();
    }
    w.endArray().key("deformers").beginArray();
    for (const PartsData* part : *model.partList) {
        for (const IBaseData* d : *part->deformerList) {
            w.beginObject().key("id");
            writeId(w, d->baseDataID);
            // There are two kinds here: whatever is not TYPE_BD_AFFINE is reported as "warp" and
            // cast to BDBoxGrid below. A further deformer type would need its own case in both
            // places.
            w.key("type").string(d->getType() == IBaseData::TYPE_BD_AFFINE ? "rotation" : "warp");
            w.key("parent");
            writeParent(w, d->parentDeformerID);
            // The pivot manager is reached through the concrete class, so the cast has to agree
            // with getType().
            writePivots(w, d->getType() == IBaseData::TYPE_BD_AFFINE
                               ? static_cast<const BDAffine*>(d)->pivotManager
                               : static_cast<const BDBoxGrid*>(d)->pivotManager);
            w.endObject();
        }
    }
    w.endArray().key("meshes").beginArray();
    for (const PartsData* part : *model.partList) {
        for (const IDrawData* mesh : *part->meshList) {
            // Unchecked cast: each mesh in the list is taken to be a DDTexture, and another
            // IDrawData subclass would be misread here.
            const auto* m = static_cast<const DDTexture*>(mesh);
            w.beginObject().key("id");
            writeId(w, m->drawDataID);
            w.key("parent");
            writeParent(w, m->parentDeformerID);
            w.key("texture").integer(m->textureNo);
            w.key("points").integer(m->numPoints);
            w.key("triangles").integer(m->triangleCount);
            w.key("clip");
            // A mesh with no clip list prints null, one with an empty list prints [].
            if (m->clipMeshIds) {
                w.beginArray();
                for (const DrawDataID* c : *m->clipMeshIds) writeId(w, c);
                w.endArray();
            } else {
                w.null();
            }
            w.key("composition").integer(m->compositionMode);
            w.key("culling").boolean(m->culling);
            writePivots(w, m->pivotManager);
            w.endObject();
        }
    }
    w.endArray().endObject();
    std::fprintf(out, "%s\n", w.text().c_str());
    return EXIT_OK;
}

}  // namespace puppet::tool
