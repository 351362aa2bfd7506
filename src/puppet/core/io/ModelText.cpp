/*
 * Converts a ModelImpl to JSON text and back. Writing walks the model top down, from canvas to
 * parameters to parts with their deformers and meshes, and appends to one string. Reading parses
 * the text into a tree first, then a Builder walks that tree in the same nesting, creates the
 * objects in the model's memory and stops at the first problem with a path to it. The two halves
 * have to agree on key names, on what a missing key means and on the quoted forms of non-finite
 * numbers, so a change to one side needs its match on the other.
 */
#include "puppet/core/io/ModelText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/json/JsonOut.h"
#include "puppet/core/deformer/AffineEnt.h"
#include "puppet/core/deformer/BDAffine.h"
#include "puppet/core/deformer/BDBoxGrid.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"
#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ModelValidator.h"
#include "puppet/core/model/ParamDefFloat.h"
#include "puppet/core/model/ParamDefSet.h"
#include "puppet/core/model/PartsData.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet {

// ---------------------------------------------------------------------------------------------
// Writing

void ModelText::appendFloat(std::string& out, float value) {
    // JSON has no literal for these values, so they go out as quoted strings; isSpecial() accepts
    // exactly these three spellings when reading.
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    char text[32];
    // The bound keeps this form to nine digits at most: 500 gives "500", while 1e9 falls through
    // to the loop below and gives "1e+09".
    if (value == std::floor(value) && std::fabs(value) < 1e9f) {
        // Whole numbers as such (with the sign of a negative zero).
        std::snprintf(text, sizeof(text), "%.0f", double(value));
        out += std::signbit(value) && value == 0 ? "-0" : text;
        return;
    }
    // Tries one more significant digit each round until the text parses back to the same float.
    // 0.1f stops at once with "0.1"; one third needs eight digits, "0.33333334". Nine digits are
    // enough for a 32-bit float, so the last round leaves a text that round-trips.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof(text), "%.*g", precision, double(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    out += text;
}

namespace {

// The runtime's reader takes no \u escapes: control bytes without a short escape stay raw, and
// every byte is read back unchanged, UTF-8 or not.
constexpr kiraru::json::StringRules kNameRules{kiraru::json::BadUtf8::Keep, false, false};

// The length is passed on instead of being found from a terminator, so the bytes written are those
// the caller counted.
void appendString(std::string& out, const char* s, int length) {
    kiraru::json::Writer::appendString(out, std::string_view(s, size_t(length)), kNameRules);
}

// A missing ID becomes a bare null, not an empty string. When reading, name() takes null only for
// the parent of a deformer or mesh; the other names must be strings.
void appendId(std::string& out, const ID* id) {
    if (!id) {
        out += "null";
        return;
    }
    appendString(out, id->c_str(), id->toString().length());
}

// With n at 0 the pointer is not read, so callers pass 0 for a null array and get "[]".
void appendFloats(std::string& out, const float* values, int n) {
    out += '[';
    for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        ModelText::appendFloat(out, values[i]);
    }
    out += ']';
}

void appendInts(std::string& out, const int* values, int n) {
    out += '[';
    for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += std::to_string(values[i]);
    }
    out += ']';
}

// The trailing underscore is needed because bool is a keyword.
const char* bool_(bool b) {
    return b ? "true" : "false";
}

// Writes the key and its array but no comma before or after, which is left to the caller. A null
// manager and one without parameters both give an empty array, and Builder::pivots() turns that
// into an empty manager.
void appendPivots(std::string& out, const PivotManager* pm, const char* indent) {
    out += "\"pivots\": [";
    if (pm && pm->pivotsByParam) {
        bool first = true;
        for (const ParamPivots* p : *pm->pivotsByParam) {
            out += first ? "\n" : ",\n";
            first = false;
            out += indent;
            out += "  {\"param\": ";
            appendId(out, p->paramID);
            out += ", \"values\": ";
            appendFloats(out, p->pivotValues, p->pivotValues ? p->pivotCount : 0);
            out += '}';
        }
        // The closing bracket gets its own line only if something was written, so an empty list
        // stays "[]".
        if (!first) {
            out += '\n';
            out += indent;
        }
    }
    out += ']';
}

// Here n is the number of floats in each inner array, not the number of arrays, which comes from
// the list. A null entry is written as "[]" to keep its position, since the position tells which
// combination it belongs to.
void appendArrayList(std::string& out, const char* key, const RtVector<float*>* list, int n,
                     const char* indent) {
    out += '"';
    out += key;
    out += "\": [";
    if (list) {
        for (int i = 0; i < list->size(); ++i) {
            out += i ? ",\n" : "\n";
            out += indent;
            out += "  ";
            appendFloats(out, (*list)[i], (*list)[i] ? n : 0);
        }
        if (!list->empty()) {
            out += '\n';
            out += indent;
        }
    }
    out += ']';
}

// Fields common to both kinds come first, then those of the kind. Whatever is not TYPE_BD_AFFINE
// is cast to BDBoxGrid, so a third kind of deformer would need its own branch here, in
// Builder::deformer() and in the binary writer.
void appendDeformer(std::string& out, const IBaseData& d) {
    const char* in = "          ";  // the fields of a deformer
    out += "        {\"id\": ";
    appendId(out, d.baseDataID);
    out += ",\n";
    out += in;
    out +=
        d.getType() == IBaseData::TYPE_BD_AFFINE ? "\"type\": \"rotation\"" : "\"type\": \"warp\"";
    out += ",\n";
    out += in;
    out += "\"parent\": ";
    appendId(out, d.parentDeformerID);
    out += ",\n";
    out += in;
    if (d.getType() == IBaseData::TYPE_BD_AFFINE) {
        const auto& a = static_cast<const BDAffine&>(d);
        appendPivots(out, a.pivotManager, in);
        out += ",\n";
        out += in;
        out += "\"frames\": [";
        if (a.affines) {
            for (int i = 0; i < a.affines->size(); ++i) {
                const AffineEnt& e = *(*a.affines)[i];
                out += i ? ",\n" : "\n";
                out += in;
                out += "  {\"origin\": [";
                ModelText::appendFloat(out, e.originX);
                out += ", ";
                ModelText::appendFloat(out, e.originY);
                out += "], \"scale\": [";
                ModelText::appendFloat(out, e.scaleX);
                out += ", ";
                ModelText::appendFloat(out, e.scaleY);
                out += "], \"rotation\": ";
                ModelText::appendFloat(out, e.rotationDeg);
                out += ", \"reflect\": [";
                out += bool_(e.reflectX);
                out += ", ";
                out += bool_(e.reflectY);
                out += "]}";
            }
            if (!a.affines->empty()) {
                out += '\n';
                out += in;
            }
        }
        out += ']';
    } else {
        const auto& g = static_cast<const BDBoxGrid&>(d);
        out += "\"cells\": [" + std::to_string(g.divX) + ", " + std::to_string(g.divY) + "],\n";
        out += in;
        appendPivots(out, g.pivotManager, in);
        out += ",\n";
        out += in;
        // Two floats, x and y, for each grid point; the reader demands the same length from the
        // cell counts.
        appendArrayList(out, "grids", g.pointsPerCombination, 2 * g.getNumPts(), in);
    }
    // The key is left out when there is no list, because a missing key reads back as a null list,
    // while "[]" would read back as an empty one.
    if (d.opacityPerCombination) {
        out += ",\n";
        out += in;
        out += "\"opacities\": ";
        appendFloats(out, d.opacityPerCombination->getPtr(), d.opacityPerCombination->size());
    }
    out += '}';
}

// The mesh is taken to be a DDTexture without a check of its type, as in the binary writer.
void appendMesh(std::string& out, const IDrawData& mesh) {
    const auto& m = static_cast<const DDTexture&>(mesh);
    const char* in = "          ";
    // Puts the comma before the key, so it suits each field but the first. The pivots and shapes
    // write their own key through their helpers and need the comma and indent spelled out.
    auto field = [&](const char* key) {
        out += ",\n";
        out += in;
        out += '"';
        out += key;
        out += "\": ";
    };
    out += "        {\"id\": ";
    appendId(out, m.drawDataID);
    field("parent");
    appendId(out, m.parentDeformerID);
    out += ",\n";
    out += in;
    appendPivots(out, m.pivotManager, in);
    field("texture");
    out += std::to_string(m.textureNo);
    field("orders");
    // An empty array is not the same as a missing key: Builder::mesh() fills in defaults only when
    // the key is missing or null, so "[]" comes back as an empty list.
    if (m.ordersPerCombination) {
        appendInts(out, m.ordersPerCombination->getPtr(), m.ordersPerCombination->size());
    } else {
        out += "[]";
    }
    field("opacities");
    if (m.opacityPerCombination) {
        appendFloats(out, m.opacityPerCombination->getPtr(), m.opacityPerCombination->size());
    } else {
        out += "[]";
    }
    field("clip");
    if (m.clipMeshIds) {
        out += '[';
        for (int i = 0; i < m.clipMeshIds->size(); ++i) {
            if (i) out += ", ";
            appendId(out, (*m.clipMeshIds)[i]);
        }
        out += ']';
    } else {
        out += "null";
    }
    field("options");
    out += std::to_string(m.meshOptions);
    // The colour matters only with this option bit set, so it is left out otherwise and reads back
    // as 0.
    if (m.meshOptions & DDTexture::OPTION_COLOR) {
        field("color");
        out += std::to_string(m.colorValue);
    }
    field("extra");
    out += std::to_string(m.fileValue);
    field("indices");
    out += '[';
    // Three indices make a triangle. The pointer is tested in the loop condition, so a null array
    // gives "[]" whatever triangleCount says.
    for (int i = 0; m.indexArray && i < 3 * m.triangleCount; ++i) {
        if (i) out += ", ";
        out += std::to_string(m.indexArray[i]);
    }
    out += ']';
    field("uvs");
    // The u, v pairs also carry the point count: no key states it, and the reader takes half the
    // length of this array.
    appendFloats(out, m.uvCoords, m.uvCoords ? 2 * m.numPoints : 0);
    out += ",\n";
    out += in;
    appendArrayList(out, "shapes", m.pointsPerCombination, 2 * m.numPoints, in);
    out += '}';
}

}  // namespace

// Builds the whole text in one string. Null lists come out as empty arrays, and the elements keep
// their order in the model, so the same model gives the same text each time, which keeps diffs
// small.
std::string ModelText::toJson(const ModelImpl& model) {
    std::string out;
    out += "{\n  \"canvas\": [" + std::to_string(model.canvasWidth) + ", " +
           std::to_string(model.canvasHeight) + "],\n  \"params\": [";
    const RtVector<ParamDefFloat*>* params =
        model.paramDefSet ? model.paramDefSet->paramDefinitions : nullptr;
    if (params) {
        for (int i = 0; i < params->size(); ++i) {
            const ParamDefFloat& p = *(*params)[i];
            out += i ? ",\n    {\"id\": " : "\n    {\"id\": ";
            appendId(out, p.paramID);
            out += ", \"min\": ";
            appendFloat(out, p.minValue);
            out += ", \"max\": ";
            appendFloat(out, p.maxValue);
            out += ", \"default\": ";
            appendFloat(out, p.defaultValue);
            out += '}';
        }
        if (!params->empty()) out += "\n  ";
    }
    out += "],\n  \"parts\": [";
    if (model.partList) {
        for (int i = 0; i < model.partList->size(); ++i) {
            const PartsData& part = *(*model.partList)[i];
            out += i ? ",\n    {\"id\": " : "\n    {\"id\": ";
            appendId(out, part.partsID);
            out += ", \"visible\": ";
            out += bool_(part.visible);
            out += ", \"flag\": ";
            out += bool_(part.flag);
            out += ",\n      \"deformers\": [";
            if (part.deformerList) {
                for (int k = 0; k < part.deformerList->size(); ++k) {
                    out += k ? ",\n" : "\n";
                    appendDeformer(out, *(*part.deformerList)[k]);
                }
                if (!part.deformerList->empty()) out += "\n      ";
            }
            out += "],\n      \"meshes\": [";
            if (part.meshList) {
                for (int k = 0; k < part.meshList->size(); ++k) {
                    out += k ? ",\n" : "\n";
                    appendMesh(out, *(*part.meshList)[k]);
                }
                if (!part.meshList->empty()) out += "\n      ";
            }
            out += "]}";
        }
        if (!model.partList->empty()) out += "\n  ";
    }
    out += "]\n}\n";
    return out;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Fills a model from a parsed JSON tree. Each method that can fail returns false after fail() has
// stored the message, and callers pass the false straight up, so the first problem ends the build.
// The path argument grows with the nesting, as in "parts[0].meshes[2].indices". Objects and arrays
// meant for the model are allocated from its own memory; std::vector holds only values still being
// checked.
class Builder {
  public:
    // The error string is held by reference, so it must outlive the builder.
    Builder(ModelImpl& m, std::string& e) : model(m), memory(m.getMemoryParam()), error(e) {}

    // The canvas is required, while params and parts may be missing. The parameter set and the
    // part list are created in either case, because param() and part() push into them without a
    // null test.
    bool build(Value& root) {
        if (!root.isMap()) return fail("", "the text form is a JSON object");
        if (!keys(root, "", {"canvas", "params", "parts"})) return false;
        std::vector<double> canvas;
        if (!numbers(root["canvas"], "canvas", canvas)) return false;
        if (canvas.size() != 2) return fail("canvas", "two numbers: width and height");
        // toInt() has already stored a message when it returns false, so nothing is added here.
        if (!toInt(canvas[0], "canvas", &model.canvasWidth) ||
            !toInt(canvas[1], "canvas", &model.canvasHeight)) {
            return false;
        }
        model.paramDefSet = new (memory) ParamDefSet();
        model.paramDefSet->initDirect(memory);
        Value& params = root["params"];
        if (!params.isNull()) {
            if (!params.isArray()) return fail("params", "an array");
            for (int i = 0; i < params.size(); ++i) {
                if (!param(params[i], "params[" + std::to_string(i) + "]")) return false;
            }
        }
        model.partList = new (memory) RtVector<PartsData*>(memory);
        Value& parts = root["parts"];
        if (!parts.isNull()) {
            if (!parts.isArray()) return fail("parts", "an array");
            for (int i = 0; i < parts.size(); ++i) {
                if (!part(parts[i], "parts[" + std::to_string(i) + "]")) return false;
            }
        }
        char message[256];
        // Runs last, on the finished model, since the checks before it look at single values and
        // array lengths. Its message goes out without a path.
        if (!ModelValidator::validate(model, message, sizeof(message))) return fail("", message);
        return true;
    }

  private:
    // Returns false in every case so that callers can write "return fail(...)". A second call
    // replaces the first message. An empty path stands for the root and adds no prefix.
    bool fail(const std::string& path, const std::string& message) {
        error = path.empty() ? message : path + ": " + message;
        return false;
    }

    // Refuses keys outside the list, so a misspelt optional key such as "visble" is reported
    // instead of silently giving the default. Missing keys pass; each reader decides for itself
    // whether it needs them.
    bool keys(Value& object, const std::string& path, std::initializer_list<const char*> allowed) {
        RtVector<RtString>& names = object.getKeys();
        for (const RtString& name : names) {
            bool known = false;
            for (const char* a : allowed) known = known || name.equals(a, int(std::strlen(a)));
            if (!known) return fail(path, std::string("unknown key \"") + name.c_str() + "\"");
        }
        return true;
    }

    // Reads back the quoted values that appendFloat() writes. The spelling must match exactly, and
    // out is left untouched if it does not.
    static bool isSpecial(Value& v, float* out) {
        if (!v.isString()) return false;
        if (v.equals("NaN")) {
            *out = NAN;
        } else if (v.equals("Infinity")) {
            *out = INFINITY;
        } else if (v.equals("-Infinity")) {
            *out = -INFINITY;
        } else {
            return false;
        }
        return true;
    }

    // Has no default, so a null value is an error here; numberOr() is the variant for optional
    // fields.
    bool number(Value& v, const std::string& path, float* out) {
        if (v.isDouble()) {
            *out = static_cast<float>(v.toDouble());
            return true;
        }
        if (isSpecial(v, out)) return true;
        return fail(path, "a number");
    }

    // Only a null value takes the fallback. A value of the wrong type still fails, so a bad entry
    // is not hidden by the default.
    bool numberOr(Value& v, const std::string& path, float fallback, float* out) {
        if (v.isNull()) {
            *out = fallback;
            return true;
        }
        return number(v, path, out);
    }

    bool toInt(double d, const std::string& path, int* out) {
        // The range test is written as a negation so that NaN, for which both comparisons are
        // false, is refused too. It also comes before the cast, because converting a double
        // outside the int range is undefined. So 3 passes, while 1.5 and 3000000000 fail.
        if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d)) {
            return fail(path, "a whole number");
        }
        *out = static_cast<int>(d);
        return true;
    }

    // Unlike number(), this does not take the quoted "NaN" and "Infinity", which have no integer
    // value.
    bool integer(Value& v, const std::string& path, int fallback, int* out) {
        if (v.isNull()) {
            *out = fallback;
            return true;
        }
        if (!v.isDouble()) return fail(path, "a whole number");
        return toInt(v.toDouble(), path, out);
    }

    bool boolean(Value& v, const std::string& path, bool fallback, bool* out) {
        if (v.isNull()) {
            *out = fallback;
            return true;
        }
        if (!v.isBool()) return fail(path, "true or false");
        *out = v.toBoolean();
        return true;
    }

    // Keeps doubles so that toInt() can test the value as it was written. As a float, 16777217
    // would already have become 16777216 and a wrong index would pass for a right one.
    bool numbers(Value& v, const std::string& path, std::vector<double>& out) {
        if (!v.isArray()) return fail(path, "an array of numbers");
        out.resize(size_t(v.size()));
        for (int i = 0; i < v.size(); ++i) {
            Value& e = v[i];
            float special;
            if (e.isDouble()) {
                out[size_t(i)] = e.toDouble();
            } else if (isSpecial(e, &special)) {
                out[size_t(i)] = special;
            } else {
                // The index is added to the path, so a bad fourth value is reported at, for
                // example, "uvs[3]".
                return fail(path + "[" + std::to_string(i) + "]", "a number");
            }
        }
        return true;
    }

    // A float array in the model's memory; `length` -1 takes any length.
    bool floatArray(Value& v, const std::string& path, int length, float** out, int* count) {
        std::vector<double> values;
        if (!numbers(v, path, values)) return false;
        // The length is checked before memory is taken from the model, so a wrong count allocates
        // nothing.
        if (length >= 0 && int(values.size()) != length) {
            return fail(path, std::to_string(values.size()) + " numbers where " +
                                  std::to_string(length) + " are needed");
        }
        *count = int(values.size());
        *out = nullptr;
        // An empty array gives a null pointer with a count of 0, the same pair the writing side
        // turns into "[]".
        if (values.empty()) return true;
        *out = static_cast<float*>(UtMemory::malloc_exe(memory, sizeof(float) * values.size()));
        for (size_t i = 0; i < values.size(); ++i) (*out)[i] = static_cast<float>(values[i]);
        return true;
    }

    // Hands out a pointer to the string held by the JSON value, not a copy. It may be used only
    // while the tree exists, which is why callers turn it into an ID before the build ends.
    bool name(Value& v, const std::string& path, bool nullable, const RtString** out) {
        *out = nullptr;
        if (v.isNull() && nullable) return true;
        if (!v.isString()) return fail(path, nullable ? "a name or null" : "a name");
        *out = &static_cast<String&>(v).getString();
        return true;
    }

    // The id, min and max are required, and default falls back to 0. No test compares min with max
    // or places the default between them.
    bool param(Value& v, const std::string& path) {
        if (!v.isMap()) return fail(path, "an object");
        if (!keys(v, path, {"id", "min", "max", "default"})) return false;
        auto* p = new (memory) ParamDefFloat();
        const RtString* id;
        if (!name(v["id"], path + ".id", false, &id)) return false;
        p->paramID = ParamID::getID(*id);
        if (!number(v["min"], path + ".min", &p->minValue) ||
            !number(v["max"], path + ".max", &p->maxValue) ||
            !numberOr(v["default"], path + ".default", 0, &p->defaultValue)) {
            return false;
        }
        // Added only once the fields have been read, so a parameter that fails does not enter the
        // list.
        model.paramDefSet->paramDefinitions->push_back(p);
        return true;
    }

    // Gives a manager even when the key is missing, with an empty list, so mesh() can ask it for
    // the combination count without a null test.
    bool pivots(Value& v, const std::string& path, PivotManager** out) {
        auto* pm = new (memory) PivotManager();
        pm->pivotsByParam = new (memory) RtVector<ParamPivots*>(memory);
        *out = pm;
        if (v.isNull()) return true;
        if (!v.isArray()) return fail(path, "an array");
        for (int i = 0; i < v.size(); ++i) {
            std::string at = path + "[" + std::to_string(i) + "]";
            Value& e = v[i];
            if (!e.isMap()) return fail(at, "an object");
            if (!keys(e, at, {"param", "values"})) return false;
            auto* p = new (memory) ParamPivots();
            const RtString* id;
            if (!name(e["param"], at + ".param", false, &id)) return false;
            p->paramID = ParamID::getID(*id);
            // The length -1 takes any number of values; the test below then refuses an empty
            // array.
            if (!floatArray(e["values"], at + ".values", -1, &p->pivotValues, &p->pivotCount)) {
                return false;
            }
            // The runtime expects ascending pivots; the order is kept as given, as a file keeps it.
            if (p->pivotCount < 1) return fail(at + ".values", "at least one pivot");
            pm->pivotsByParam->push_back(p);
        }
        return true;
    }

    // A missing key leaves the list null and "[]" gives an empty list. The callers depend on this
    // difference: mesh() fills in a list only for null.
    bool opacities(Value& v, const std::string& path, RtVector<float>** out) {
        *out = nullptr;
        if (v.isNull()) return true;
        std::vector<double> values;
        if (!numbers(v, path, values)) return false;
        *out = new (memory) RtVector<float>(memory, int(values.size()));
        for (double d : values) (*out)->push_back(static_cast<float>(d));
        return true;
    }

    // A part needs only its id; it is visible and its flag is false unless the text says
    // otherwise. Both lists may be missing and then stay as initDirect() set them up.
    bool part(Value& v, const std::string& path) {
        if (!v.isMap()) return fail(path, "an object");
        if (!keys(v, path, {"id", "visible", "flag", "deformers", "meshes"})) return false;
        auto* p = new (memory) PartsData();
        // Needed before the loops below, which push into deformerList and meshList without testing
        // them.
        p->initDirect(memory);
        const RtString* id;
        if (!name(v["id"], path + ".id", false, &id)) return false;
        p->partsID = PartsDataID::getID(*id);
        if (!boolean(v["visible"], path + ".visible", true, &p->visible) ||
            !boolean(v["flag"], path + ".flag", false, &p->flag)) {
            return false;
        }
        Value& deformers = v["deformers"];
        if (!deformers.isNull()) {
            if (!deformers.isArray()) return fail(path + ".deformers", "an array");
            for (int i = 0; i < deformers.size(); ++i) {
                IBaseData* d = nullptr;
                if (!deformer(deformers[i], path + ".deformers[" + std::to_string(i) + "]", &d)) {
                    return false;
                }
                p->deformerList->push_back(d);
            }
        }
        Value& meshes = v["meshes"];
        if (!meshes.isNull()) {
            if (!meshes.isArray()) return fail(path + ".meshes", "an array");
            for (int i = 0; i < meshes.size(); ++i) {
                IDrawData* m = nullptr;
                if (!mesh(meshes[i], path + ".meshes[" + std::to_string(i) + "]", &m)) return false;
                p->meshList->push_back(m);
            }
        }
        // The part joins the model only after its deformers and meshes have been read, so the part
        // list holds finished parts.
        model.partList->push_back(p);
        return true;
    }

    // The type decides which further fields are allowed, so the key check sits inside each branch:
    // "cells" on a rotation is an error, as "frames" is on a warp. The names are read first and
    // assigned at the end, for both kinds together.
    bool deformer(Value& v, const std::string& path, IBaseData** out) {
        if (!v.isMap()) return fail(path, "an object");
        Value& type = v["type"];
        const RtString* id;
        const RtString* parent;
        if (!name(v["id"], path + ".id", false, &id) ||
            !name(v["parent"], path + ".parent", true, &parent)) {
            return false;
        }
        if (type.equals("rotation")) {
            if (!keys(v, path, {"id", "type", "parent", "pivots", "frames", "opacities"}))
                return false;
            auto* d = new (memory) BDAffine();
            *out = d;
            if (!pivots(v["pivots"], path + ".pivots", &d->pivotManager)) return false;
            Value& frames = v["frames"];
            // The array is required, though it may be empty; a missing key fails here because null
            // is not an array.
            if (!frames.isArray()) return fail(path + ".frames", "an array of frames");
            d->affines = new (memory) RtVector<AffineEnt*>(memory, frames.size());
            for (int i = 0; i < frames.size(); ++i) {
                AffineEnt* e = nullptr;
                if (!frame(frames[i], path + ".frames[" + std::to_string(i) + "]", &e))
                    return false;
                d->affines->push_back(e);
            }
        } else if (type.equals("warp")) {
            if (!keys(v, path, {"id", "type", "parent", "cells", "pivots", "grids", "opacities"})) {
                return false;
            }
            auto* d = new (memory) BDBoxGrid();
            *out = d;
            std::vector<double> cells;
            if (!numbers(v["cells"], path + ".cells", cells)) return false;
            if (cells.size() != 2 || !toInt(cells[0], path + ".cells", &d->divX) ||
                !toInt(cells[1], path + ".cells", &d->divY) || d->divX < 1 || d->divY < 1 ||
                int64_t(d->divX + 1) * (d->divY + 1) > (1 << 24)) {
                // Replaces the message toInt() may have stored, so a fraction, a zero and a wrong
                // number of entries all report the same rule.
                return fail(path + ".cells", "two cell counts, x and y, of at least 1");
            }
            if (!pivots(v["pivots"], path + ".pivots", &d->pivotManager)) return false;
            Value& grids = v["grids"];
            if (!grids.isArray()) return fail(path + ".grids", "an array of grids");
            d->pointsPerCombination = new (memory) RtVector<float*>(memory, grids.size());
            for (int i = 0; i < grids.size(); ++i) {
                float* g = nullptr;
                int n = 0;
                // The needed length comes from divX and divY, so the cells must have been read
                // before the grids.
                if (!floatArray(grids[i], path + ".grids[" + std::to_string(i) + "]",
                                2 * d->getNumPts(), &g, &n)) {
                    return false;
                }
                d->pointsPerCombination->push_back(g);
            }
        } else {
            return fail(path + ".type", "\"rotation\" or \"warp\"");
        }
        (*out)->baseDataID = BaseDataID::getID(*id);
        (*out)->parentDeformerID = parent ? BaseDataID::getID(*parent) : nullptr;
        // A missing list stays null for a deformer, whereas a mesh gets one filled with 1. The
        // binary writer supplies the ones for a null deformer list when it writes them.
        return opacities(v["opacities"], path + ".opacities", &(*out)->opacityPerCombination);
    }

    // Only the origin is required. A missing rotation is set to 0, while a missing scale or
    // reflect leaves the fields as the AffineEnt was created.
    bool frame(Value& v, const std::string& path, AffineEnt** out) {
        if (!v.isMap()) return fail(path, "an object");
        if (!keys(v, path, {"origin", "scale", "rotation", "reflect"})) return false;
        auto* e = new (memory) AffineEnt();
        *out = e;
        std::vector<double> origin;
        if (!numbers(v["origin"], path + ".origin", origin)) return false;
        if (origin.size() != 2) return fail(path + ".origin", "two numbers, x and y");
        e->originX = float(origin[0]);
        e->originY = float(origin[1]);
        if (!v["scale"].isNull()) {
            std::vector<double> scale;
            if (!numbers(v["scale"], path + ".scale", scale)) return false;
            if (scale.size() != 2) return fail(path + ".scale", "two numbers, x and y");
            e->scaleX = float(scale[0]);
            e->scaleY = float(scale[1]);
        }
        if (!numberOr(v["rotation"], path + ".rotation", 0, &e->rotationDeg)) return false;
        Value& reflect = v["reflect"];
        if (!reflect.isNull()) {
            // The size is tested before the elements, so reflect[0] and reflect[1] are read only
            // when both exist.
            if (!reflect.isArray() || reflect.size() != 2 || !reflect[0].isBool() ||
                !reflect[1].isBool()) {
                return fail(path + ".reflect", "two booleans, x and y");
            }
            e->reflectX = reflect[0].toBoolean();
            e->reflectY = reflect[1].toBoolean();
        }
        return true;
    }

    // The order of steps matters: pivots give the combination count that sizes the default orders
    // and opacities, and uvs give the point count that each shape is checked against.
    bool mesh(Value& v, const std::string& path, IDrawData** out) {
        if (!v.isMap()) return fail(path, "an object");
        if (!keys(v, path,
                  {"id", "parent", "pivots", "texture", "orders", "opacities", "clip", "options",
                   "color", "extra", "indices", "uvs", "shapes"})) {
            return false;
        }
        auto* m = new (memory) DDTexture();
        *out = m;
        const RtString* id;
        const RtString* parent;
        if (!name(v["id"], path + ".id", false, &id) ||
            !name(v["parent"], path + ".parent", true, &parent)) {
            return false;
        }
        m->drawDataID = DrawDataID::getID(*id);
        m->parentDeformerID = parent ? BaseDataID::getID(*parent) : nullptr;
        if (!pivots(v["pivots"], path + ".pivots", &m->pivotManager)) return false;
        int64_t combos = m->pivotManager->getCombinationCount();
        // Bounds the count before it is cast to int and used to size the lists below. Up to
        // 1048576 combinations are accepted, and a negative count is refused as well.
        if (combos < 0 || combos > (1 << 20))
            return fail(path + ".pivots", "too many combinations");
        if (!integer(v["texture"], path + ".texture", 0, &m->textureNo)) return false;
        Value& orders = v["orders"];
        m->ordersPerCombination = new (memory) RtVector<int>(memory, int(combos));
        if (orders.isNull()) {
            // Without the key each combination gets the draw order 500. A list that is given is
            // taken at its own length, which is not compared with combos here.
            m->ordersPerCombination->assign(int(combos), 500);
        } else {
            std::vector<double> values;
            if (!numbers(orders, path + ".orders", values)) return false;
            for (double d : values) {
                int order = 0;
                if (!toInt(d, path + ".orders", &order)) return false;
                m->ordersPerCombination->push_back(order);
            }
        }
        if (!opacities(v["opacities"], path + ".opacities", &m->opacityPerCombination))
            return false;
        // Still null only if the key was missing, so an empty list in the text is kept and not
        // filled up.
        if (!m->opacityPerCombination) {
            m->opacityPerCombination = new (memory) RtVector<float>(memory, int(combos));
            m->opacityPerCombination->assign(int(combos), 1.0f);
        }
        Value& clip = v["clip"];
        if (!clip.isNull()) {
            if (!clip.isArray()) return fail(path + ".clip", "an array of mesh ids or null");
            // An empty array has the same effect as null: no list is created.
            if (clip.size() > 0) {
                m->clipMeshIds = new (memory) RtVector<DrawDataID*>(memory, clip.size());
                for (int i = 0; i < clip.size(); ++i) {
                    const RtString* c;
                    std::string at = path + ".clip[" + std::to_string(i) + "]";
                    if (!name(clip[i], at, false, &c)) return false;
                    // The binary form joins several clip ids into one comma-separated name, so a
                    // single id "A,B" could not be told from the two ids "A" and "B".
                    if (std::memchr(c->c_str(), ',', size_t(c->length()))) {
                        return fail(at, "a mesh id without commas");
                    }
                    m->clipMeshIds->push_back(DrawDataID::getID(*c));
                }
            }
        }
        int options = 0;
        // The colour is accepted whether or not the options have the colour bit, although both
        // writers emit it only with that bit set.
        if (!integer(v["options"], path + ".options", 0, &options) ||
            !integer(v["color"], path + ".color", 0, &m->colorValue) ||
            !integer(v["extra"], path + ".extra", 0, &m->fileValue)) {
            return false;
        }
        m->setOptions(options);

        std::vector<double> indices;
        if (!numbers(v["indices"], path + ".indices", indices)) return false;
        // Tested before the division that gives triangleCount, which would otherwise drop the odd
        // indices at the end without notice.
        if (indices.size() % 3 != 0) {
            return fail(path + ".indices",
                        std::to_string(indices.size()) + " values, not a multiple of 3");
        }
        float* uvs = nullptr;
        int uvCount = 0;
        // The allocation type is state of the shared memory object and applies to the uvs and the
        // index array only. Until it is put back, failures are kept in ok instead of returning,
        // since an early return would leave the type switched for later allocations.
        int previous = memory->setAllocType(1);
        bool ok = floatArray(v["uvs"], path + ".uvs", -1, &uvs, &uvCount);
        if (ok && !indices.empty()) {
            m->indexArray = static_cast<uint16_t*>(
                UtMemory::malloc_exe(memory, sizeof(uint16_t) * indices.size()));
            for (size_t i = 0; ok && i < indices.size(); ++i) {
                int index = 0;
                ok = toInt(indices[i], path + ".indices", &index);
                // The cast to uint16_t would wrap without this test: 65536 would become 0 and
                // point at another vertex.
                if (ok && (index < 0 || index > 0xFFFF))
                    ok = fail(path + ".indices", "indices 0 to 65535");
                if (ok) m->indexArray[i] = static_cast<uint16_t>(index);
            }
        }
        // Restored before the failure return, so it happens on both paths.
        memory->setAllocType(previous);
        if (!ok) return false;
        // The uvs define the number of points: 8 values mean 4 points, and each shape must then
        // have 8 values as well.
        if (uvCount % 2 != 0) return fail(path + ".uvs", "u, v pairs");
        m->uvCoords = uvs;
        m->numPoints = uvCount / 2;
        m->triangleCount = int(indices.size() / 3);
        Value& shapes = v["shapes"];
        if (!shapes.isArray()) return fail(path + ".shapes", "an array of point arrays");
        m->pointsPerCombination = new (memory) RtVector<float*>(memory, shapes.size());
        for (int i = 0; i < shapes.size(); ++i) {
            float* s = nullptr;
            int n = 0;
            // Every shape has an x and a y for each point, so one of another length is refused
            // with both counts in the message.
            if (!floatArray(shapes[i], path + ".shapes[" + std::to_string(i) + "]",
                            2 * m->numPoints, &s, &n)) {
                return false;
            }
            m->pointsPerCombination->push_back(s);
        }
        return true;
    }

    ModelImpl& model;
    MemoryParam* memory;
    std::string& error;
};

}  // namespace

// Parses the text, builds a model from the tree and returns it only if both succeed. The error
// pointer may be null, and on success the string it points to is left as it was.
ModelImpl* ModelText::fromJson(const char* text, int length, std::string* error) {
    std::string message;
    Json* json = Json::parseFromBytes(text, length);
    if (!json || json->getErrorMessage()) {
        // The parser's message is copied into a string here because json is deleted before the
        // message is handed over.
        message = json ? std::string(json->getErrorMessage()) + " (line " +
                             std::to_string(json->getErrorLine()) + ")"
                       : "no JSON value";
        delete json;
        if (error) *error = message;
        return nullptr;
    }
    auto* model = new (UtMemory::tmpMemoryParam) ModelImpl();
    Builder builder(*model, message);
    bool ok = builder.build(json->getRoot());
    // The tree can go now: the builder has turned names into IDs and copied the arrays, and
    // message is a string of its own.
    delete json;
    if (!ok) {
        // A failed build leaves a partly filled model, so it is deleted and the caller gets null.
        delete model;
        if (error) *error = message;
        return nullptr;
    }
    return model;
}

}  // namespace puppet
