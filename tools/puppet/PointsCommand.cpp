// puppet points MODEL.moc [--param ID=VALUE]... [--part-opacity ID=VALUE]...
// Loads the model, sets the parameters and part opacities, runs one update and prints every
// mesh's state (order, opacity, points), every deformer's, and the painting order.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Command.h"
#include "JsonWriter.h"
#include "ModelLoad.h"
#include "puppet/core/context/IBaseContext.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/deformer/IBaseData.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/draw/DDTextureContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/PartsData.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet::tool {

namespace {

struct Setting {
    std::string id;
    float value;
};

// "ID=VALUE" with a finite number after the last '='.
bool parseSetting(const char* text, Setting* out) {
    // The last '=' separates the two, so an id may itself contain one.
    const char* eq = std::strrchr(text, '=');
    // The test for text after '=' matters: in "ID=" strtof converts nothing and end points at the
    // terminator, so the value would pass as 0.
    if (!eq || eq == text || !eq[1]) return false;
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(eq + 1, &end);
    if (errno != 0 || *end != 0 || !std::isfinite(v)) return false;
    out->id.assign(text, size_t(eq - text));
    out->value = v;
    return true;
}

// Floats at full precision; JSON has no NaN or infinity, so those print as null.
void appendFloat(std::string& out, float v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char text[32];
    // Nine significant digits are enough to read back the same float; 0.1f prints as 0.100000001.
    std::snprintf(text, sizeof(text), "%.9g", double(v));
    out += text;
}

void appendId(std::string& out, const ID* id) {
    if (!id) {
        out += "null";
        return;
    }
    // The document is assembled by hand, but ids go through the writer's escaping, so a quote or
    // backslash in one cannot break the JSON.
    JsonWriter::appendString(out, std::string_view(id->c_str(), size_t(id->toString().length())));
}

}  // namespace

int runPoints(int argc, char** argv, std::FILE* out) {
    const char* path = nullptr;
    std::vector<Setting> params, parts;
    for (int i = 1; i < argc; ++i) {
        bool isParam = std::strcmp(argv[i], "--param") == 0;
        bool isPart = std::strcmp(argv[i], "--part-opacity") == 0;
        // Both options share one path and differ only in the list they fill and the message they
        // give. Repeated ids are kept and applied later in the order given.
        if (isParam || isPart) {
            Setting s;
            if (i + 1 >= argc || !parseSetting(argv[i + 1], &s)) {
                return usageError("points", isParam ? "--param expects ID=VALUE (a number)"
                                                    : "--part-opacity expects ID=VALUE (a number)");
            }
            (isParam ? params : parts).push_back(s);
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return usageError("points", "unknown option");
        } else if (path) {
            return usageError("points", "expects exactly one MODEL.moc");
        } else {
            path = argv[i];
        }
    }
    if (!path) return usageError("points", "expects exactly one MODEL.moc");

    LoadedModel loaded(path);
    // The failure output uses the code and the messages collected during the load.
    if (!loaded.model) {
        loaded.printError(out);
        return EXIT_FAILURE_;
    }
    auto* model = new APuppetModel();
    model->setModelImpl(loaded.model);
    // Clearing the pointer keeps the destructor of loaded from deleting the model a second time.
    loaded.model = nullptr;  // the model owns it now
    // The runtime's messages of the update (missing parents, warnings) go to standard error
    // (the tool's log sink), so that standard output stays one JSON document.
    model->init();
    // The values go in between init and the single update, because the state printed below is what
    // that update computed from them.
    for (const Setting& s : params) model->setParamFloat(s.id.c_str(), s.value, 1.0f);
    for (const Setting& s : parts) model->setPartsOpacity(s.id.c_str(), s.value);
    model->update();

    ModelContext& ctx = *model->getModelContext();
    // Deformers in model order; those left out of the update order have no context there.
    std::string text = "{\"meshes\": [";
    for (int i = 0; i < ctx.getMeshCount(); ++i) {
        // Mesh data and mesh context are paired by the same index. The casts are unchecked, so
        // this loop relies on each mesh being a DDTexture.
        auto* mesh = static_cast<DDTexture*>(ctx.getDrawData(i));
        auto* c = static_cast<DDTextureContext*>(ctx.getDrawContext(i));
        if (i) text += ", ";
        text += "{\"id\": ";
        appendId(text, mesh->getDrawDataID());
        text += c->available ? ", \"available\": true" : ", \"available\": false";
        text += c->outsideRange ? ", \"outside\": true" : ", \"outside\": false";
        text += ", \"order\": " + std::to_string(c->drawOrder) + ", \"opacity\": ";
        // A mesh outside its range gets null for opacity and points instead of numbers. This
        // branch closes the object itself, since continue skips the closing text below.
        if (c->outsideRange) {
            text += "null, \"points\": null}";
            continue;
        }
        float partOpacity = ctx.getPartsOpacity(c->ownerPartIndex);
        // The printed opacity is the product of three factors: a blended 0.8 in a part at 0.5 with
        // a base of 1 prints as about 0.4. A --part-opacity setting enters through the part's
        // factor.
        appendFloat(text, c->blendedOpacity * partOpacity * c->baseOpacity);
        text += ", \"points\": [";
        // There are two floats per point, so a mesh of 4 points prints 8 numbers in one flat
        // array.
        for (int k = 0; k < 2 * mesh->getNumPoints(); ++k) {
            if (k) text += ", ";
            appendFloat(text, c->drawPoints[k]);
        }
        text += "]}";
    }
    text += "],\n \"deformers\": [";
    // The flag spans both loops. An index could not decide on the comma, because the first parts
    // may have no deformers.
    bool firstDeformer = true;
    for (PartsData* part : *model->getModelImpl()->getPartsDataList()) {
        for (IBaseData* d : *part->getBaseData()) {
            int index = -1;
            // Finds the context index by comparing pointers, not ids. The index stays -1 when the
            // update order does not contain the deformer.
            for (int k = 0; k < ctx.getDeformerCount(); ++k) {
                if (ctx.getBaseData(k) == d) index = k;
            }
            if (!firstDeformer) text += ", ";
            firstDeformer = false;
            text += "{\"id\": ";
            appendId(text, d->getBaseDataID());
            // A deformer without a context is still listed, with the same members as the others,
            // so readers need no special case for absent keys.
            if (index < 0) {
                text +=
                    ", \"available\": false, \"outside\": false, \"opacity\": null, "
                    "\"scale\": null}";
                continue;
            }
            IBaseContext* c = ctx.getBaseContext(index);
            text += c->available ? ", \"available\": true" : ", \"available\": false";
            text += c->outsideRange ? ", \"outside\": true" : ", \"outside\": false";
            text += ", \"opacity\": ";
            appendFloat(text, c->combinedOpacity);
            text += ", \"scale\": ";
            appendFloat(text, c->canvasScale);
            text += "}";
        }
    }
    text += "],\n \"paint\": [";
    bool firstPainted = true;
    // The array follows the order of the callbacks and holds just the meshes visited. Since i is a
    // mesh index and not a position in that order, a flag decides on the comma.
    ctx.forEachMeshToPaint([&](int i) {
        if (!firstPainted) text += ", ";
        firstPainted = false;
        appendId(text, ctx.getDrawData(i)->getDrawDataID());
    });
    text += "]}\n";
    std::fputs(text.c_str(), out);
    // This also frees the loaded model data, which was handed over above; ctx and the mesh
    // pointers are invalid from here on.
    delete model;
    return EXIT_OK;
}

}  // namespace puppet::tool
