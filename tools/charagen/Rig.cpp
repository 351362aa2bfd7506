/*
 * Parses a character's rig from JSON into a Rig and rejects anything inconsistent with a
 * BuildError that names the place. parseRig reads the sections in a fixed order, since later ones
 * refer to earlier ones: costumes and parameters, then groups, then layers and hit areas. Names of
 * parents become indexes into the rig's group list on the way. Keys::eval and the find methods
 * serve users of the finished rig and rely on what the parser has checked, above all that key
 * lists are filled, ascending and of one width.
 */
#include "Rig.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace charagen {

// toupper is undefined for negative values other than EOF, hence the cast for bytes above 127.
std::string upperId(const std::string& id) {
    std::string out = id;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Interpolates linearly between the two keys around `v` and holds the end shapes outside the
// range. Needs at least one key, which parseKeys ensures. With keys 0 and 30 holding 0 and 10, 15
// gives 5.
std::vector<double> Keys::eval(double v) const {
    if (v <= at.front()) return values.front();
    if (v >= at.back()) return values.back();
    // The two tests above leave `v` strictly between the first and last key, so there are at least
    // two keys and the search stops in time.
    size_t k = 1;
    while (at[k] < v) ++k;
    // Never a division by zero, because parseKeys accepts strictly ascending positions only.
    double t = (v - at[k - 1]) / (at[k] - at[k - 1]);
    std::vector<double> out(static_cast<size_t>(width));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = values[k - 1][i] + (values[k][i] - values[k - 1][i]) * t;
    return out;
}

// The index into `params`, or -1. The parser also uses these lookups to detect duplicates and
// unknown names.
int Rig::findParam(const std::string& id) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id) return int(i);
    return -1;
}

// During parsing this sees only the groups added so far, which is what makes parseGroups insist on
// parents coming first.
int Rig::findGroup(const std::string& id) const {
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].id == id) return int(i);
    return -1;
}

// The pointer refers into the rig's own layer list and is valid only while that list stays
// unchanged; null when there is no such layer.
const Layer* Rig::findLayer(const std::string& id) const {
    for (const Layer& l : layers)
        if (l.id == id) return &l;
    return nullptr;
}

// Layers without a costume belong to every costume. The result keeps the rig's layer order and
// points into the rig, which must outlive it.
std::vector<const Layer*> Rig::costumeLayers(const std::string& costume) const {
    std::vector<const Layer*> out;
    for (const Layer& l : layers)
        if (l.costume.empty() || l.costume == costume) out.push_back(&l);
    return out;
}

namespace {

// width: 1 number, 2 a pair, 18 a 3 × 3 grid of pairs (which may be "rest").
Keys parseKeys(const JValue& v, int width, const std::string& where) {
    // Establishes what Keys::eval depends on: at least one key, strictly ascending positions, and
    // `width` finite numbers in each shape.
    if (!v.IsArray() || v.Empty()) throw BuildError(where + ": keys must be a non-empty array");
    Keys k;
    k.width = width;
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i) {
        std::string w = where + "[" + std::to_string(i) + "]";
        const JValue& key = v[i];
        if (!key.IsArray() || key.Size() != 2) throw BuildError(w + ": a key is [value, shape]");
        double at = number(key[0], w + "[0]");
        // Equal positions are refused too, as eval would divide by their difference.
        if (!k.at.empty() && at <= k.at.back())
            throw BuildError(w + ": keys must be in ascending parameter order");
        std::vector<double> val;
        const JValue& s = key[1];
        if (width == 1) {
            val.push_back(number(s, w + "[1]"));
        } else if (width == 2) {
            double x, y;
            pair(s, w + "[1]", &x, &y);
            val = {x, y};
        } else if (s.IsString() && std::string(s.GetString()) == "rest") {
            // Shorthand for a grid that moves nothing: nine pairs of zeros.
            val.assign(18, 0.0);
        } else {
            if (!s.IsArray() || s.Size() != 9)
                throw BuildError(w + "[1]: a grid key is \"rest\" or nine [dx, dy] pairs");
            // Pairs are stored flat, so pair p ends up in entries 2p and 2p + 1; the middle one,
            // pair 4, in 8 and 9.
            for (rapidjson::SizeType p = 0; p < 9; ++p) {
                double x, y;
                pair(s[p], w + "[1][" + std::to_string(p) + "]", &x, &y);
                val.push_back(x);
                val.push_back(y);
            }
        }
        // One check for all widths, so no infinity or NaN reaches the interpolation.
        for (double d : val)
            if (!std::isfinite(d)) throw BuildError(w + ": not a finite number");
        k.at.push_back(at);
        k.values.push_back(std::move(val));
    }
    return k;
}

// The type decides how many numbers each key holds, so it is settled before the keys are parsed.
// The parameter has to be in the rig already.
Behaviour parseBehaviour(const Rig& rig, const JValue& v, const std::string& where) {
    Behaviour b;
    std::string type = textAt(v, "type", where);
    b.param = textAt(v, "param", where);
    if (rig.findParam(b.param) < 0) throw BuildError(where + ": unknown parameter " + b.param);
    // Shift, scale and bend take a pair per key; rotate, opacity and grid override this.
    int width = 2;
    if (type == "shift") {
        b.type = BehaviourType::Shift;
    } else if (type == "rotate") {
        b.type = BehaviourType::Rotate;
        width = 1;
    } else if (type == "scale") {
        b.type = BehaviourType::Scale;
    } else if (type == "opacity") {
        b.type = BehaviourType::Opacity;
        width = 1;
    } else if (type == "bend") {
        b.type = BehaviourType::Bend;
        const JValue& root = member(v, "root", where);
        // A bend is anchored either at a named edge, kept in rootEdge, or at a point, kept in rx
        // and ry; only the form given is filled in.
        if (root.IsString()) {
            b.rootEdge = root.GetString();
            if (b.rootEdge != "top" && b.rootEdge != "bottom" && b.rootEdge != "left" &&
                b.rootEdge != "right")
                throw BuildError(where + ".root: an edge (top, bottom, left, right) or a point");
        } else {
            pair(root, where + ".root", &b.rx, &b.ry);
        }
    } else if (type == "grid") {
        b.type = BehaviourType::Grid;
        width = 18;
    } else {
        throw BuildError(where + ": unknown behaviour type \"" + type + "\"");
    }
    if (const JValue* o = optionalMember(v, "origin")) {
        pair(*o, where + ".origin", &b.ox, &b.oy);
        b.hasOrigin = true;
    }
    // Without an origin a rotation group turns about its own origin and a warp group about the
    // middle of its box; a layer's rotate must name one (checked with the layers).
    b.keys = parseKeys(member(v, "keys", where), width, where + ".keys");
    return b;
}

std::vector<Behaviour> parseBehaviours(const Rig& rig, const JValue& owner,
                                       const std::string& where) {
    std::vector<Behaviour> out;
    const JValue* list = optionalMember(owner, "behaviours");
    // Behaviours are optional, so a missing list is an empty one, but a value of another type is
    // an error.
    if (!list) return out;
    if (!list->IsArray()) throw BuildError(where + ".behaviours: not an array");
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i)
        out.push_back(
            parseBehaviour(rig, (*list)[i], where + ".behaviours[" + std::to_string(i) + "]"));
    return out;
}

// Each group is appended only after it has been fully read, so lookups find earlier groups only. A
// parent's index is therefore always lower than its child's: there can be no cycles, and going
// through the list in order meets parents before children.
void parseGroups(Rig& rig) {
    const JValue& list = arrayAt(rig.doc, "groups", "rig");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        std::string where = "groups[" + std::to_string(i) + "]";
        const JValue& v = list[i];
        Group g;
        g.id = textAt(v, "id", where);
        if (rig.findGroup(g.id) >= 0) throw BuildError(where + ": group " + g.id + " twice");
        // A group "head" gets the deformer name "B_HEAD".
        g.deformer = "B_" + upperId(g.id);
        std::string kind = textAt(v, "kind", where);
        const JValue& parent = member(v, "parent", where);
        if (!parent.IsNull()) {
            std::string p = text(parent, where + ".parent");
            g.parent = rig.findGroup(p);
            // A group that names itself as parent fails here as well, since it is not in the list
            // yet.
            if (g.parent < 0)
                throw BuildError(where + ": parent " + p + " is not a group listed before it");
        }
        if (kind == "rotation") {
            g.rotation = true;
            pair(member(v, "origin", where), where + ".origin", &g.ox, &g.oy);
        } else if (kind == "warp") {
            g.rotation = false;
            const JValue& b = arrayAt(v, "bounds", where);
            if (b.Size() != 4) throw BuildError(where + ".bounds: [x0, y0, x1, y1]");
            g.bx0 = number(b[0], where + ".bounds");
            g.by0 = number(b[1], where + ".bounds");
            g.bx1 = number(b[2], where + ".bounds");
            g.by1 = number(b[3], where + ".bounds");
            // Written as a negated comparison so that a NaN bound is refused too. The box must
            // have a positive width and height.
            if (!(g.bx1 > g.bx0) || !(g.by1 > g.by0))
                throw BuildError(where + ".bounds: empty box");
            const JValue& grid = arrayAt(v, "grid", where);
            // The order of the tests matters: GetInt may be called only once IsInt has confirmed
            // the type.
            if (grid.Size() != 2 || !grid[0].IsInt() || !grid[1].IsInt() || grid[0].GetInt() < 1 ||
                grid[1].GetInt() < 1 || grid[0].GetInt() > 64 || grid[1].GetInt() > 64)
                throw BuildError(where + ".grid: [columns, rows], 1 to 64 each");
            g.cols = grid[0].GetInt();
            g.rows = grid[1].GetInt();
        } else {
            throw BuildError(where + ": kind must be \"rotation\" or \"warp\"");
        }
        g.behaviours = parseBehaviours(rig, v, where);
        if (const JValue* turn = optionalMember(v, "turn")) {
            if (!turn->IsArray()) throw BuildError(where + ".turn: not an array");
            for (rapidjson::SizeType t = 0; t < turn->Size(); ++t) {
                std::string tw = where + ".turn[" + std::to_string(t) + "]";
                Turn tr;
                tr.param = textAt((*turn)[t], "param", tw);
                if (rig.findParam(tr.param) < 0)
                    throw BuildError(tw + ": unknown parameter " + tr.param);
                // Width 2: each turn key holds a pair.
                tr.keys = parseKeys(member((*turn)[t], "keys", tw), 2, tw + ".keys");
                g.turn.push_back(std::move(tr));
            }
        }
        if (const JValue* r = optionalMember(v, "roundness")) {
            g.roundness = number(*r, where + ".roundness");
            if (g.roundness < 0 || g.roundness > 1) throw BuildError(where + ".roundness: 0 to 1");
        }
        rig.groups.push_back(std::move(g));
    }
}

// Two passes: the first reads the layers, the second checks the clip names, because a layer may be
// clipped by one listed after it.
void parseLayers(Rig& rig) {
    const JValue& list = arrayAt(rig.doc, "layers", "rig");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        std::string where = "layers[" + std::to_string(i) + "]";
        const JValue& v = list[i];
        Layer l;
        // The position in the JSON list, which is also the layer's position in rig.layers.
        l.index = int(i);
        l.id = textAt(v, "id", where);
        if (rig.findLayer(l.id)) throw BuildError(where + ": layer " + l.id + " twice");
        l.drawable = "D_" + upperId(l.id);
        l.part = textAt(v, "part", where);
        std::string parent = textAt(v, "parent", where);
        // Unlike a group, a layer always needs a parent, and all groups are known by now.
        l.group = rig.findGroup(parent);
        if (l.group < 0) throw BuildError(where + ": unknown parent group " + parent);
        l.depth = numberAt(v, "depth", where);
        if (const JValue* c = optionalMember(v, "costume")) {
            l.costume = text(*c, where + ".costume");
            // Needs rig.costumes to be filled, so costumes are read before layers.
            if (std::find(rig.costumes.begin(), rig.costumes.end(), l.costume) ==
                rig.costumes.end())
                throw BuildError(where + ": unknown costume " + l.costume);
        }
        if (const JValue* c = optionalMember(v, "clip")) {
            if (!c->IsArray()) throw BuildError(where + ".clip: not an array");
            for (rapidjson::SizeType k = 0; k < c->Size(); ++k)
                l.clip.push_back(text((*c)[k], where + ".clip"));
        }
        l.behaviours = parseBehaviours(rig, v, where);
        // A layer has no origin of its own to fall back on, as a rotation group does.
        for (const Behaviour& b : l.behaviours)
            if (b.type == BehaviourType::Rotate && !b.hasOrigin)
                throw BuildError(where + ": a layer's rotate needs an origin");
        rig.layers.push_back(std::move(l));
    }
    for (const Layer& l : rig.layers) {
        for (const std::string& c : l.clip) {
            const Layer* mask = rig.findLayer(c);
            if (!mask) throw BuildError("layer " + l.id + ": clip layer " + c + " does not exist");
            // A mask must be present wherever the layer is. One without a costume suits any layer;
            // one of costume "a" suits only layers of "a", and not a layer shared by all costumes,
            // which would lose its mask in the others.
            if (!mask->costume.empty() && mask->costume != l.costume)
                throw BuildError("layer " + l.id + ": clip layer " + c + " is not in its costume");
        }
    }
}

}  // namespace

// `what` names the source in error messages. The parsed document stays in the rig, where
// motionTargets later looks up the pose.
Rig parseRig(const std::string& jsonText, const std::string& what) {
    Rig rig;
    rig.doc = parseJson(jsonText, what);
    // The helpers report only the place inside the document; the catch below puts `what` in front,
    // giving messages such as "what: groups[2]: ...".
    try {
        rig.name = textAt(rig.doc, "name", "rig");
        const JValue& canvas = member(rig.doc, "canvas", "rig");
        rig.width = int(numberAt(canvas, "width", "canvas"));
        rig.height = int(numberAt(canvas, "height", "canvas"));
        // Checked after the conversion to int, so a width of 0.5 becomes 0 and is refused.
        if (rig.width <= 0 || rig.height <= 0) throw BuildError("canvas: empty");
        const JValue& costumes = member(rig.doc, "costumes", "rig");
        if (!costumes.IsObject() || costumes.MemberCount() == 0)
            throw BuildError("costumes: an object with at least one costume");
        // Only the names are taken here; their order in the JSON object is kept.
        for (auto it = costumes.MemberBegin(); it != costumes.MemberEnd(); ++it)
            rig.costumes.emplace_back(it->name.GetString());
        // The section is optional, but once present it must give both values. Without it the Rig's
        // initial settings remain.
        if (const JValue* mesh = optionalMember(rig.doc, "mesh")) {
            rig.cell = numberAt(*mesh, "cell", "mesh");
            rig.alphaThreshold = int(numberAt(*mesh, "alpha_threshold", "mesh"));
            // The negated form also refuses NaN.
            if (!(rig.cell >= 4)) throw BuildError("mesh.cell: at least 4 canvas units");
            if (rig.alphaThreshold < 0 || rig.alphaThreshold > 255)
                throw BuildError("mesh.alpha_threshold: 0 to 255");
        }
        const JValue& params = arrayAt(rig.doc, "parameters", "rig");
        for (rapidjson::SizeType i = 0; i < params.Size(); ++i) {
            std::string where = "parameters[" + std::to_string(i) + "]";
            Param p;
            p.id = textAt(params[i], "id", where);
            p.min = numberAt(params[i], "min", where);
            p.max = numberAt(params[i], "max", where);
            p.def = numberAt(params[i], "default", where);
            // Requires a real range: min equal to max is refused, while a default on either end is
            // allowed.
            if (!(p.min < p.max) || p.def < p.min || p.def > p.max)
                throw BuildError(where + ": needs min < max and the default between them");
            if (rig.findParam(p.id) >= 0) throw BuildError(where + ": " + p.id + " twice");
            rig.params.push_back(p);
        }
        // Groups before layers: layers look up their parent group, and the behaviours of both look
        // up the parameters read above.
        parseGroups(rig);
        parseLayers(rig);
        if (const JValue* hits = optionalMember(rig.doc, "hit_areas")) {
            if (!hits->IsArray()) throw BuildError("hit_areas: not an array");
            for (rapidjson::SizeType i = 0; i < hits->Size(); ++i) {
                std::string where = "hit_areas[" + std::to_string(i) + "]";
                const JValue& v = (*hits)[i];
                HitArea h;
                h.name = textAt(v, "name", where);
                h.id = textAt(v, "id", where);
                std::string parent = textAt(v, "parent", where);
                // Stored as an index into rig.groups, like a layer's parent.
                h.group = rig.findGroup(parent);
                if (h.group < 0) throw BuildError(where + ": unknown parent group " + parent);
                const JValue& r = arrayAt(v, "rect", where);
                if (r.Size() != 4) throw BuildError(where + ".rect: [x0, y0, x1, y1]");
                h.x0 = number(r[0], where);
                h.y0 = number(r[1], where);
                h.x1 = number(r[2], where);
                h.y1 = number(r[3], where);
                // The corners must be ordered, the first below the second on both axes; a swapped
                // pair counts as empty.
                if (!(h.x1 > h.x0) || !(h.y1 > h.y0)) throw BuildError(where + ".rect: empty");
                rig.hitAreas.push_back(h);
            }
        }
    } catch (const BuildError& e) {
        throw BuildError(what + ": " + e.what());
    }
    return rig;
}

// The path doubles as the name in error messages, so they begin with the file concerned.
Rig loadRig(const std::string& path) {
    return parseRig(readFile(path), path);
}

}  // namespace charagen
