/*
 * Builds a puppet model from a rig, one costume and the atlas manifest, first as JSON text and
 * then as the binary file. The manifest is loaded first, its pages' alpha next; buildModel needs
 * both, and writeModelFile takes the resulting text. Deformers and meshes gather the key positions
 * of their parameters as pivots and store one grid, frame or shape for each combination of them.
 * Points are moved in canvas units and converted to the parent's local units last. Pivots and
 * combinations must keep the same order throughout, since the stored lists are told apart by
 * position alone.
 */
#include "ModelBuilder.h"

#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/image/Image.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ModelLoader.h"

namespace charagen {

// Returns the first match, or null when the id is unknown. The pointer leads into `layers` and
// dies with the manifest or when that vector changes.
const ManifestLayer* Manifest::find(const std::string& id) const {
    for (const ManifestLayer& l : layers)
        if (l.id == id) return &l;
    return nullptr;
}

Manifest loadManifest(const std::string& path) {
    JDoc doc = parseJson(readFile(path), path);
    Manifest m;
    // Messages raised inside name only the place within the manifest; the catch puts the file path
    // in front. Parsing stays outside because parseJson was already given the path.
    try {
        m.scale = numberAt(doc, "scale", "manifest");
        // Scale is texels per canvas unit, as layerMesh uses it. The negated test would also
        // refuse a NaN.
        if (!(m.scale > 0)) throw BuildError("scale: must be positive");
        const JValue& pages = arrayAt(doc, "atlases", "manifest");
        for (rapidjson::SizeType i = 0; i < pages.Size(); ++i) {
            std::string w = "atlases[" + std::to_string(i) + "]";
            Manifest::Page p;
            p.file = textAt(pages[i], "file", w);
            p.width = int(numberAt(pages[i], "width", w));
            p.height = int(numberAt(pages[i], "height", w));
            // A page is opened as the manifest's directory plus this name, so a name with a slash
            // is refused.
            if (p.width <= 0 || p.height <= 0 || p.file.find('/') != std::string::npos)
                throw BuildError(w + ": a file name beside the manifest and a positive size");
            m.pages.push_back(p);
        }
        const JValue& layers = arrayAt(doc, "layers", "manifest");
        for (rapidjson::SizeType i = 0; i < layers.Size(); ++i) {
            std::string w = "layers[" + std::to_string(i) + "]";
            const JValue& v = layers[i];
            ManifestLayer l;
            l.id = textAt(v, "id", w);
            l.atlas = int(numberAt(v, "atlas", w));
            // A negative page marks a layer without pixels. Its rectangles are then not read and
            // keep their defaults, and buildModel gives it no mesh.
            if (l.atlas >= 0) {
                if (l.atlas >= int(m.pages.size())) throw BuildError(w + ": no such atlas page");
                const JValue& r = member(v, "rect", w);
                l.rx = int(numberAt(r, "x", w + ".rect"));
                l.ry = int(numberAt(r, "y", w + ".rect"));
                l.rw = int(numberAt(r, "w", w + ".rect"));
                l.rh = int(numberAt(r, "h", w + ".rect"));
                const JValue& c = member(v, "canvas", w);
                l.cx = numberAt(c, "x", w + ".canvas");
                l.cy = numberAt(c, "y", w + ".canvas");
                l.cw = numberAt(c, "w", w + ".canvas");
                l.ch = numberAt(c, "h", w + ".canvas");
                const Manifest::Page& p = m.pages[size_t(l.atlas)];
                // triangleTouchesAlpha reads texels within this rectangle with no page test of its
                // own, so it must lie inside: on a page 2048 wide, x 2000 allows a width of 48 but
                // not 49. The canvas size must be positive because later steps divide by it.
                if (l.rw <= 0 || l.rh <= 0 || l.rx < 0 || l.ry < 0 || l.rx + l.rw > p.width ||
                    l.ry + l.rh > p.height || !(l.cw > 0) || !(l.ch > 0))
                    throw BuildError(w + ": rectangle outside its page or empty");
            }
            m.layers.push_back(l);
        }
    } catch (const BuildError& e) {
        throw BuildError(path + ": " + e.what());
    }
    return m;
}

// Keeps the order of the manifest's pages, so a layer's atlas number indexes the result directly.
// Only the alpha channel is kept, one byte a texel.
std::vector<AlphaPage> loadAlphaPages(const Manifest& manifest, const std::string& dir) {
    std::vector<AlphaPage> out;
    for (const Manifest::Page& p : manifest.pages) {
        std::string path = dir + "/" + p.file;
        std::string error;
        stage::image::Image img = stage::image::loadPng(path, &error);
        if (img.empty()) throw BuildError(path + ": " + error);
        // The layer rectangles were checked against the manifest's sizes, which holds for the
        // image only if the two agree.
        if (img.width != p.width || img.height != p.height)
            throw BuildError(path + ": size differs from the manifest");
        AlphaPage a;
        a.width = img.width;
        a.height = img.height;
        a.alpha.resize(size_t(img.width) * size_t(img.height));
        // Pixels take four bytes, with alpha as the fourth.
        for (size_t i = 0; i < a.alpha.size(); ++i) a.alpha[i] = img.pixels[i * 4 + 3];
        out.push_back(std::move(a));
    }
    return out;
}

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// One parameter an item depends on, with its pivots ascending.
struct Pivot {
    // The order of the pivots in their vector is the order in which parameters were first met, and
    // it decides how combinations are numbered.
    std::string param;
    // Ascending and without duplicates, as addPivots leaves them.
    std::vector<double> values;
};

// Merges the key positions of one more behaviour into its parameter's pivot: keys at -30, 0, 30
// and then at 0, 15 give -30, 0, 15, 30. Each behaviour's own keys are thus among the stored
// positions even when several share a parameter.
void addPivots(std::vector<Pivot>& pivots, const std::string& param, const Keys& keys) {
    auto it = std::find_if(pivots.begin(), pivots.end(),
                           [&](const Pivot& p) { return p.param == param; });
    if (it == pivots.end()) {
        pivots.push_back({param, {}});
        it = pivots.end() - 1;
    }
    for (double v : keys.at) it->values.push_back(v);
    std::sort(it->values.begin(), it->values.end());
    // std::unique removes only neighbouring duplicates, so the sort must come first. Values are
    // compared exactly; 0.1 and 0.1000001 stay two pivots.
    it->values.erase(std::unique(it->values.begin(), it->values.end()), it->values.end());
}

// The product starts at 1, so an item without behaviours still gets one shape, its rest. Pivots of
// 3 and 2 values give 6 combinations, and every further parameter multiplies the size of the
// model.
size_t combinationCount(const std::vector<Pivot>& pivots) {
    size_t n = 1;
    for (const Pivot& p : pivots) n *= p.values.size();
    return n;
}

// The parameter values of combination `c`: the first parameter varies fastest.
std::map<std::string, double> combination(const std::vector<Pivot>& pivots, size_t c) {
    // Reads `c` as a number with mixed bases. With 3 values for the first parameter and 2 for the
    // second, combination 4 takes index 4 % 3 = 1 of the first, then 4 / 3 = 1 leaves index 1 of
    // the second.
    std::map<std::string, double> values;
    for (const Pivot& p : pivots) {
        values[p.param] = p.values[c % p.values.size()];
        c /= p.values.size();
    }
    return values;
}

struct Rect {
    double x0, y0, x1, y1;
    double w() const { return x1 - x0; }
    double h() const { return y1 - y0; }
};

// Canvas point at rest → the local units of group `g` (its children's coordinates): a
// rotation's frame at rest is its origin with no turn and scale 1, a warp's rest grid is its
// bounds, so the chain of rest frames maps local units back onto the canvas exactly.
void toLocal(const Rig& rig, int g, double x, double y, double* lx, double* ly) {
    // A negative group stands for the canvas itself, whose units need no change.
    if (g < 0) {
        *lx = x;
        *ly = y;
        return;
    }
    // One step is enough, without a walk through the parents, because a group's origin and box are
    // held in canvas units. With a box from 100 to 300, x = 150 becomes 0.25; with a rotation
    // origin at 100 it becomes 50.
    const Group& grp = rig.groups[size_t(g)];
    if (grp.rotation) {
        *lx = x - grp.ox;
        *ly = y - grp.oy;
    } else {
        *lx = (x - grp.bx0) / (grp.bx1 - grp.bx0);
        *ly = (y - grp.by0) / (grp.by1 - grp.by0);
    }
}

// Moves canvas points by a list of behaviours at the parameter values of one combination.
// `rest` keeps the unmoved points: a bend weighs a point by where it sits at rest.
void applyBehaviours(const std::vector<Behaviour>& behaviours,
                     const std::map<std::string, double>& values, const Rect& rect,
                     const std::vector<double>& rest, std::vector<double>& pts, double* opacity) {
    // Points are stored as x, y, x, y, so there are half as many points as numbers.
    size_t n = pts.size() / 2;
    // The order of the list matters: each behaviour works on the points the ones before have left,
    // so a shift followed by a scale also scales the shift.
    for (const Behaviour& b : behaviours) {
        auto found = values.find(b.param);
        if (found == values.end()) continue;
        // How many numbers the key holds depends on the type: one for rotate and opacity, two for
        // shift, scale and bend, and eighteen for a grid.
        std::vector<double> k = b.keys.eval(found->second);
        switch (b.type) {
            case BehaviourType::Shift:
                for (size_t i = 0; i < n; ++i) {
                    pts[2 * i] += k[0];
                    pts[2 * i + 1] += k[1];
                }
                break;
            case BehaviourType::Rotate: {
                // Keys are in degrees. At 90 a point 10 to the right of the origin lands 10
                // further along y, at (ox, oy + 10).
                double r = k[0] * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
                // A warp group's rotate may leave out its origin: the middle of its box.
                double ox = b.hasOrigin ? b.ox : (rect.x0 + rect.x1) / 2;
                double oy = b.hasOrigin ? b.oy : (rect.y0 + rect.y1) / 2;
                for (size_t i = 0; i < n; ++i) {
                    double dx = pts[2 * i] - ox, dy = pts[2 * i + 1] - oy;
                    pts[2 * i] = ox + c * dx - s * dy;
                    pts[2 * i + 1] = oy + s * dx + c * dy;
                }
                break;
            }
            case BehaviourType::Scale: {
                double ox = b.hasOrigin ? b.ox : (rect.x0 + rect.x1) / 2;
                double oy = b.hasOrigin ? b.oy : (rect.y0 + rect.y1) / 2;
                for (size_t i = 0; i < n; ++i) {
                    // The origin stays put: with it at 100 and a factor of 0.5, a point at 120
                    // moves to 110.
                    pts[2 * i] = ox + (pts[2 * i] - ox) * k[0];
                    pts[2 * i + 1] = oy + (pts[2 * i + 1] - oy) * k[1];
                }
                break;
            }
            case BehaviourType::Opacity:
                *opacity *= std::clamp(k[0], 0.0, 1.0);
                break;
            case BehaviourType::Bend: {
                // Without a named edge the root is a point, and the farthest rest point gets
                // weight 1. If all points sit on the root the distance is 0, and 1 replaces it to
                // avoid dividing by zero.
                double far = 0;
                if (b.rootEdge.empty()) {
                    for (size_t i = 0; i < n; ++i)
                        far = std::max(far, std::hypot(rest[2 * i] - b.rx, rest[2 * i + 1] - b.ry));
                    if (far <= 0) far = 1;
                }
                for (size_t i = 0; i < n; ++i) {
                    double x = rest[2 * i], y = rest[2 * i + 1], t;
                    if (b.rootEdge == "top")
                        t = (y - rect.y0) / rect.h();
                    else if (b.rootEdge == "bottom")
                        t = (rect.y1 - y) / rect.h();
                    else if (b.rootEdge == "left")
                        t = (x - rect.x0) / rect.w();
                    else if (b.rootEdge == "right")
                        t = (rect.x1 - x) / rect.w();
                    else
                        t = std::hypot(x - b.rx, y - b.ry) / far;
                    // The weight is squared below, so the root stays still and the movement grows
                    // toward the far end: with a key of 40, a point halfway moves 10 and the tip
                    // the full 40.
                    t = std::clamp(t, 0.0, 1.0);
                    pts[2 * i] += k[0] * t * t;
                    pts[2 * i + 1] += k[1] * t * t;
                }
                break;
            }
            case BehaviourType::Grid:
                for (size_t i = 0; i < n; ++i) {
                    // 3 × 3 field: nodes at 0, 0.5, 1 of the rectangle, bilinear between. A
                    // point is weighed where the behaviours before put it, so a squashed mouth
                    // takes the field of the rows it now lies in and bends as one line.
                    double u = std::clamp((pts[2 * i] - rect.x0) / rect.w(), 0.0, 1.0) * 2;
                    double v = std::clamp((pts[2 * i + 1] - rect.y0) / rect.h(), 0.0, 1.0) * 2;
                    // At the far edge u is exactly 2, which would name a cell past the last one.
                    // The limit keeps it in cell 1 with a fraction of 1, so it reads the last
                    // node.
                    int cu = std::min(int(u), 1), cv = std::min(int(v), 1);
                    double fu = u - cu, fv = v - cv;
                    auto node = [&](int col, int row, int axis) {
                        // Nodes run row by row with x before y: the middle node, column 1 and row
                        // 1, sits at k[8] and k[9].
                        return k[size_t((row * 3 + col) * 2 + axis)];
                    };
                    // The weights were taken before this loop, so moving x does not disturb the
                    // weighing of y.
                    for (int axis = 0; axis < 2; ++axis) {
                        double top = node(cu, cv, axis) * (1 - fu) + node(cu + 1, cv, axis) * fu;
                        double bottom =
                            node(cu, cv + 1, axis) * (1 - fu) + node(cu + 1, cv + 1, axis) * fu;
                        pts[2 * i + size_t(axis)] += top * (1 - fv) + bottom * fv;
                    }
                }
                break;
        }
    }
}

// Must be given the same vector that combination() is given: the lists written afterwards are
// matched to these values by position, with the first parameter varying fastest.
void writePivots(Writer& w, const std::vector<Pivot>& pivots) {
    w.Key("pivots");
    w.StartArray();
    for (const Pivot& p : pivots) {
        w.StartObject();
        w.Key("param");
        w.String(p.param.c_str());
        w.Key("values");
        w.StartArray();
        for (double v : p.values) w.Double(v);
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
}

void writeFloats(Writer& w, const std::vector<double>& v) {
    w.StartArray();
    // Six decimals: texture coordinates and a warp's unit square need a thousandth of a
    // texel on a 2048 page; more would only lengthen the text.
    for (double d : v) w.Double(std::round(d * 1e6) / 1e6);
    w.EndArray();
}

// Gives (cols + 1) × (rows + 1) points, row by row with x varying fastest; 4 × 4 cells make 25
// points, or 50 numbers. layerMesh computes its point numbers from this order.
std::vector<double> gridPoints(const Rect& r, int cols, int rows) {
    std::vector<double> pts;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            pts.push_back(r.x0 + r.w() * i / cols);
            pts.push_back(r.y0 + r.h() * j / rows);
        }
    return pts;
}

void toLocalAll(const Rig& rig, int g, std::vector<double>& pts) {
    // toLocal takes x and y by value, so the results may overwrite the inputs.
    for (size_t i = 0; i + 1 < pts.size(); i += 2)
        toLocal(rig, g, pts[i], pts[i + 1], &pts[i], &pts[i + 1]);
}

// Used for meshes under a turn warp, whose rest grid spans exactly this rectangle. Points that
// behaviours moved outside it fall below 0 or above 1 and are not clamped.
void toUnit(const Rect& r, std::vector<double>& pts) {
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        pts[i] = (pts[i] - r.x0) / r.w();
        pts[i + 1] = (pts[i + 1] - r.y0) / r.h();
    }
}

// Writes a group as one deformer. A rotation stores an origin, scale and angle per combination; a
// warp stores its whole moved grid.
void writeGroup(Writer& w, const Rig& rig, const Group& g) {
    std::vector<Pivot> pivots;
    for (const Behaviour& b : g.behaviours) addPivots(pivots, b.param, b.keys);
    size_t combos = combinationCount(pivots);
    w.StartObject();
    w.Key("id");
    w.String(g.deformer.c_str());
    w.Key("type");
    w.String(g.rotation ? "rotation" : "warp");
    w.Key("parent");
    if (g.parent < 0)
        w.Null();
    else
        w.String(rig.groups[size_t(g.parent)].deformer.c_str());
    writePivots(w, pivots);
    if (g.rotation) {
        w.Key("frames");
        w.StartArray();
        for (size_t c = 0; c < combos; ++c) {
            auto values = combination(pivots, c);
            // Angles and shifts add up and scales multiply, so unlike in applyBehaviours the order
            // of the list has no influence. The frame turns about the group's own origin, and the
            // first scale number serves both axes.
            double angle = 0, scale = 1, dx = 0, dy = 0;
            for (const Behaviour& b : g.behaviours) {
                std::vector<double> k = b.keys.eval(values[b.param]);
                if (b.type == BehaviourType::Rotate)
                    angle += k[0];
                else if (b.type == BehaviourType::Scale)
                    scale *= k[0];
                else if (b.type == BehaviourType::Shift)
                    dx += k[0], dy += k[1];
                else
                    throw BuildError("group " + g.id +
                                     ": a rotation takes rotate, scale and shift");
            }
            double ox, oy;
            // The shift is added in canvas units before the conversion. Under a warp parent 200
            // wide, a shift of 20 therefore moves the origin by 0.1.
            toLocal(rig, g.parent, g.ox + dx, g.oy + dy, &ox, &oy);
            w.StartObject();
            w.Key("origin");
            writeFloats(w, {ox, oy});
            w.Key("scale");
            writeFloats(w, {scale, scale});
            w.Key("rotation");
            w.Double(angle);
            w.EndObject();
        }
        w.EndArray();
    } else {
        Rect r{g.bx0, g.by0, g.bx1, g.by1};
        // Cells and grid must agree: readers of the grid can place its points only by the column
        // and row counts written beside it.
        std::vector<double> rest = gridPoints(r, g.cols, g.rows);
        w.Key("cells");
        w.StartArray();
        w.Int(g.cols);
        w.Int(g.rows);
        w.EndArray();
        w.Key("grids");
        w.StartArray();
        for (size_t c = 0; c < combos; ++c) {
            std::vector<double> pts = rest;
            double opacity = 1;
            applyBehaviours(g.behaviours, combination(pivots, c), r, rest, pts, &opacity);
            // Must follow the behaviours, whose origins and distances are in canvas units.
            toLocalAll(rig, g.parent, pts);
            writeFloats(w, pts);
        }
        w.EndArray();
    }
    w.EndObject();
}

// The depth warp of a layer under a turning group: at every combination of the turn
// parameters the grid moves by the sum of their shifts times the depth, less toward the
// layer's edges by the group's roundness (sideways toward left and right, vertically toward
// top and bottom).
void writeTurnWarp(Writer& w, const Rig& rig, const Layer& l, const Rect& r) {
    const Group& g = rig.groups[size_t(l.group)];
    std::vector<Pivot> pivots;
    // A layer of depth 0 gets no pivots and so a single grid at rest. The warp is still written,
    // because writeMesh names it as the parent for every layer of a turning group.
    if (l.depth != 0)
        for (const Turn& t : g.turn) addPivots(pivots, t.param, t.keys);
    constexpr int CELLS = 4;
    std::vector<double> rest = gridPoints(r, CELLS, CELLS);
    w.StartObject();
    w.Key("id");
    // writeMesh builds the same id to name its parent; the two must change together.
    w.String(("B_TURN_" + upperId(l.id)).c_str());
    w.Key("type");
    w.String("warp");
    w.Key("parent");
    w.String(g.deformer.c_str());
    writePivots(w, pivots);
    w.Key("cells");
    w.StartArray();
    w.Int(CELLS);
    w.Int(CELLS);
    w.EndArray();
    w.Key("grids");
    w.StartArray();
    for (size_t c = 0, n = combinationCount(pivots); c < n; ++c) {
        auto values = combination(pivots, c);
        double dx = 0, dy = 0;
        for (const Turn& t : g.turn) {
            auto it = values.find(t.param);
            // At depth 0 no parameter was collected, so every turn is passed over here.
            if (it == values.end()) continue;
            std::vector<double> k = t.keys.eval(it->second);
            // A shift of 10 moves a layer of depth 0.5 by 5, and one of negative depth the
            // opposite way. Several turns add up before the roundness is applied.
            dx += k[0] * l.depth;
            dy += k[1] * l.depth;
        }
        std::vector<double> pts = rest;
        for (size_t i = 0; i < pts.size(); i += 2) {
            // Sideways shifts fall off toward the left and right edges, vertical ones toward
            // the top and bottom: a nod then moves a mouth or a brow as a whole instead of
            // bending it into a frown.
            double u = 2 * (rest[i] - r.x0) / r.w() - 1;
            double v = 2 * (rest[i + 1] - r.y0) / r.h() - 1;
            // The weight runs over -1 to 1 from edge to edge. With a shift of 10 and roundness
            // 0.4, the middle moves 10, a point halfway to the edge 9 and the edge itself 6.
            pts[i] += dx * (1 - g.roundness * u * u);
            pts[i + 1] += dy * (1 - g.roundness * v * v);
        }
        toLocalAll(rig, l.group, pts);
        writeFloats(w, pts);
    }
    w.EndArray();
    w.EndObject();
}

// Whether any texel near the triangle (given in texel units) is at least `threshold`
// opaque. "Near" reaches 1.5 texels beyond the edges, so the linear filter's rim of an edge
// texel is never cut off.
bool triangleTouchesAlpha(const AlphaPage& page, const double* t, int threshold, int clipX0,
                          int clipY0, int clipX1, int clipY1) {
    constexpr double MARGIN = 1.5;
    double minX = std::min({t[0], t[2], t[4]}) - MARGIN,
           maxX = std::max({t[0], t[2], t[4]}) + MARGIN;
    double minY = std::min({t[1], t[3], t[5]}) - MARGIN,
           maxY = std::max({t[1], t[3], t[5]}) + MARGIN;
    // Clipping to the layer's rectangle keeps neighbours on the page from counting as this layer's
    // pixels. It also bounds the reads below; the upper ends are exclusive.
    int x0 = std::max(clipX0, int(std::floor(minX))), x1 = std::min(clipX1, int(std::ceil(maxX)));
    int y0 = std::max(clipY0, int(std::floor(minY))), y1 = std::min(clipY1, int(std::ceil(maxY)));
    // Edge functions scaled to distances, positive inside for either winding.
    double area = (t[2] - t[0]) * (t[5] - t[1]) - (t[3] - t[1]) * (t[4] - t[0]);
    double sign = area >= 0 ? 1 : -1;
    double ex[3], ey[3], ec[3];
    for (int e = 0; e < 3; ++e) {
        const double* a = t + 2 * e;
        const double* b = t + 2 * ((e + 1) % 3);
        double nx = -(b[1] - a[1]) * sign, ny = (b[0] - a[0]) * sign;
        double len = std::hypot(nx, ny);
        // Two corners coincide, so the triangle has no area and its edge no direction; it counts
        // as touching nothing, and the division below is avoided.
        if (len == 0) return false;
        ex[e] = nx / len;
        ey[e] = ny / len;
        // Chosen so that the edge line itself gives 0; the expression below is then a signed
        // distance in texels.
        ec[e] = -(ex[e] * a[0] + ey[e] * a[1]);
    }
    for (int y = y0; y < y1; ++y) {
        const unsigned char* row = page.alpha.data() + size_t(y) * size_t(page.width);
        for (int x = x0; x < x1; ++x) {
            if (row[x] < threshold) continue;
            // Texels are tested at their centres, the coordinates the corners are given in.
            double px = x + 0.5, py = y + 0.5;
            // The lines moved outward by the margin meet beyond a sharp corner, farther out than
            // the margin itself; the bounding box above trims that. What remains errs toward
            // keeping a triangle.
            if (ex[0] * px + ey[0] * py + ec[0] >= -MARGIN &&
                ex[1] * px + ey[1] * py + ec[1] >= -MARGIN &&
                ex[2] * px + ey[2] * py + ec[2] >= -MARGIN)
                return true;
        }
    }
    return false;
}

// `rest` and `uvs` hold two numbers per point in the same point order, and `indices` holds three
// point numbers per triangle.
struct MeshGeometry {
    std::vector<double> rest;  // canvas points
    std::vector<double> uvs;
    std::vector<int> indices;
    int dropped = 0;
};

// Lays a grid over the layer's canvas box, keeps the triangles that come near visible pixels, then
// renumbers the points they use. A layer whose pixels all stay under the threshold ends up with
// empty lists.
MeshGeometry layerMesh(const Rig& rig, const ManifestLayer& ml, const Manifest& m,
                       const AlphaPage& page) {
    // Rounding up keeps cells no larger than the rig's cell size: a width of 250 with a cell of
    // 100 gives 3 columns of about 83. At least one column and one row remain.
    int cols = std::max(1, int(std::ceil(ml.cw / rig.cell)));
    int rows = std::max(1, int(std::ceil(ml.ch / rig.cell)));
    Rect r{ml.cx, ml.cy, ml.cx + ml.cw, ml.cy + ml.ch};
    std::vector<double> grid = gridPoints(r, cols, rows);
    auto texel = [&](size_t p, double* out) {
        // Canvas point to page texel: with rx 64 and scale 2, a point 10 units right of the
        // layer's left edge lands at texel 84.
        out[0] = ml.rx + (grid[2 * p] - ml.cx) * m.scale;
        out[1] = ml.ry + (grid[2 * p + 1] - ml.cy) * m.scale;
    };
    std::vector<int> kept;
    MeshGeometry g;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            // The corners are a top left, b top right, c bottom left and d bottom right. With 3
            // columns, the second cell of the first row has points 1, 2, 5 and 6.
            int a = j * (cols + 1) + i, b = a + 1, c = a + cols + 1, d = c + 1;
            // Alternate the diagonal so a bend or a squash does not lean every cell one way.
            bool flip = (i + j) % 2 == 1;
            // Unflipped cells split along b to c, flipped ones along a to d; all four triangles
            // keep the same winding.
            int tris[2][3] = {{a, b, flip ? d : c}, {flip ? a : b, d, c}};
            for (auto& tri : tris) {
                double t[6];
                for (int k = 0; k < 3; ++k) texel(size_t(tri[k]), t + 2 * k);
                if (triangleTouchesAlpha(page, t, rig.alphaThreshold, ml.rx, ml.ry, ml.rx + ml.rw,
                                         ml.ry + ml.rh))
                    kept.insert(kept.end(), tri, tri + 3);
                else
                    ++g.dropped;
            }
        }
    // Only the points the kept triangles use, renumbered in grid order.
    std::vector<int> remap(grid.size() / 2, -1);
    // First marks the used points with 0, then the loop below gives them their final numbers.
    // Unused points stay at -1 and are skipped: if only 1, 2 and 5 are used, they become 0, 1 and
    // 2.
    for (int p : kept) remap[size_t(p)] = 0;
    int next = 0;
    for (size_t p = 0; p < remap.size(); ++p) {
        if (remap[p] < 0) continue;
        remap[p] = next++;
        g.rest.push_back(grid[2 * p]);
        g.rest.push_back(grid[2 * p + 1]);
        double t[2];
        texel(p, t);
        // Half a texel inside the layer's rectangle: a neighbour on the page that touches it
        // (a layer cut by the canvas edge has no padding there) never bleeds in.
        t[0] = std::clamp(t[0], ml.rx + 0.5, ml.rx + ml.rw - 0.5);
        t[1] = std::clamp(t[1], ml.ry + 0.5, ml.ry + ml.rh - 0.5);
        // Dividing by the page size turns texels into texture coordinates between 0 and 1.
        g.uvs.push_back(t[0] / page.width);
        g.uvs.push_back(t[1] / page.height);
    }
    for (int p : kept) g.indices.push_back(remap[size_t(p)]);
    return g;
}

// Writes one layer as a mesh with a shape and an opacity for each combination of its own
// behaviours. The turn is not among them: it lives in the parent warp, so its pivots do not
// multiply the shapes here.
void writeMesh(Writer& w, const Rig& rig, const Layer& l, const ManifestLayer& ml,
               const Manifest& m, const AlphaPage& page, ModelStats& stats) {
    const Group& g = rig.groups[size_t(l.group)];
    Rect r{ml.cx, ml.cy, ml.cx + ml.cw, ml.cy + ml.ch};
    MeshGeometry geo = layerMesh(rig, ml, m, page);
    std::vector<Pivot> pivots;
    for (const Behaviour& b : l.behaviours) addPivots(pivots, b.param, b.keys);
    size_t combos = combinationCount(pivots);
    stats.points += int(geo.rest.size() / 2);
    stats.triangles += int(geo.indices.size() / 3);
    stats.droppedTriangles += geo.dropped;
    ++stats.meshes;
    w.StartObject();
    w.Key("id");
    w.String(l.drawable.c_str());
    w.Key("parent");
    // Must match the id writeTurnWarp gives; layers of a group without turns hang directly on the
    // group's deformer.
    w.String(g.turn.empty() ? g.deformer.c_str() : ("B_TURN_" + upperId(l.id)).c_str());
    writePivots(w, pivots);
    w.Key("texture");
    w.Int(ml.atlas);
    std::vector<double> opacities;
    w.Key("shapes");
    w.StartArray();
    for (size_t c = 0; c < combos; ++c) {
        std::vector<double> pts = geo.rest;
        double opacity = 1;
        // The rectangle is the layer's full box, not the bounds of the kept points, so edges and
        // grid fields stay in place when triangles are dropped.
        applyBehaviours(l.behaviours, combination(pivots, c), r, geo.rest, pts, &opacity);
        // The points must be in the units of the parent named above: the group's, or the unit
        // square of the layer's own turn warp.
        if (g.turn.empty())
            toLocalAll(rig, l.group, pts);
        else
            toUnit(r, pts);
        writeFloats(w, pts);
        opacities.push_back(opacity);
    }
    w.EndArray();
    w.Key("orders");
    w.StartArray();
    // One entry per combination, as for shapes, but all equal, so parameters do not change the
    // drawing order. Index 3 gives 130.
    for (size_t c = 0; c < combos; ++c) w.Int(100 + 10 * l.index);
    w.EndArray();
    w.Key("opacities");
    writeFloats(w, opacities);
    w.Key("clip");
    if (l.clip.empty()) {
        w.Null();
    } else {
        w.StartArray();
        // buildModel has already refused a clip by a layer that draws nothing.
        for (const std::string& c : l.clip) w.String(("D_" + upperId(c)).c_str());
        w.EndArray();
    }
    w.Key("indices");
    w.StartArray();
    for (int i : geo.indices) w.Int(i);
    w.EndArray();
    w.Key("uvs");
    writeFloats(w, geo.uvs);
    w.EndObject();
}

// Hit areas: a rectangle of two triangles that is never drawn (opacity 0); the app tests
// taps against its bounding box after the deformers have moved it.
void writeHitArea(Writer& w, const Rig& rig, const HitArea& h, ModelStats& stats) {
    // The corners run top left, top right, bottom left, bottom right; the indices below split them
    // along the diagonal from 1 to 2.
    std::vector<double> pts = {h.x0, h.y0, h.x1, h.y0, h.x0, h.y1, h.x1, h.y1};
    toLocalAll(rig, h.group, pts);
    stats.points += 4;
    stats.triangles += 2;
    ++stats.meshes;
    w.StartObject();
    w.Key("id");
    w.String(h.id.c_str());
    w.Key("parent");
    w.String(rig.groups[size_t(h.group)].deformer.c_str());
    w.Key("texture");
    // Page 0 and the zero texture coordinates only fill the fields, since an opacity of 0 shows
    // nothing of them.
    w.Int(0);
    w.Key("orders");
    w.StartArray();
    // With 20 layers this gives 300, one step past the 290 of a layer with index 19.
    w.Int(100 + 10 * int(rig.layers.size()));
    w.EndArray();
    w.Key("opacities");
    w.StartArray();
    w.Double(0);
    w.EndArray();
    w.Key("indices");
    w.StartArray();
    for (int i : {0, 1, 2, 1, 3, 2}) w.Int(i);
    w.EndArray();
    w.Key("uvs");
    writeFloats(w, {0, 0, 0, 0, 0, 0, 0, 0});
    w.Key("shapes");
    w.StartArray();
    writeFloats(w, pts);
    w.EndArray();
    w.EndObject();
}

// Parts that start hidden: every alternative of a pose group but its first.
std::vector<std::string> hiddenParts(const Rig& rig) {
    // The first alternative is skipped by starting at 1, in step with settingsJson. Entries of
    // another shape are passed over here without an error, and a rig without a pose hides nothing.
    std::vector<std::string> out;
    const JValue* pose = optionalMember(rig.doc, "pose");
    if (!pose || !pose->IsArray()) return out;
    for (const JValue& g : pose->GetArray()) {
        const JValue* list = optionalMember(g, "group");
        if (!list || !list->IsArray()) continue;
        for (rapidjson::SizeType i = 1; i < list->Size(); ++i)
            if ((*list)[i].IsString()) out.emplace_back((*list)[i].GetString());
    }
    return out;
}

}  // namespace

// Checks the costume and its layers, then writes canvas, parameters and parts in one pass. `pages`
// must come from the same manifest in the same order, since a layer's atlas number indexes both.
BuiltModel buildModel(const Rig& rig, const std::string& costume, const Manifest& manifest,
                      const std::vector<AlphaPage>& pages) {
    if (std::find(rig.costumes.begin(), rig.costumes.end(), costume) == rig.costumes.end())
        throw BuildError("rig " + rig.name + " has no costume " + costume);
    std::vector<const Layer*> layers = rig.costumeLayers(costume);
    // Layers that have no pixels get no mesh (the atlas tool gives them no page).
    std::vector<const Layer*> drawn;
    for (const Layer* l : layers) {
        const ManifestLayer* ml = manifest.find(l->id);
        if (!ml) throw BuildError("the atlas manifest has no layer " + l->id);
        if (ml->atlas < 0) {
            std::fprintf(stderr, "charagen: layer %s has no visible pixels; no mesh\n",
                         l->id.c_str());
            continue;
        }
        drawn.push_back(l);
    }
    // Runs once `drawn` is complete, because a layer may be clipped by one that comes later in the
    // list.
    for (const Layer* l : drawn)
        for (const std::string& c : l->clip)
            if (std::none_of(drawn.begin(), drawn.end(),
                             [&](const Layer* d) { return d->id == c; }))
                throw BuildError("layer " + l->id + " is clipped by " + c +
                                 ", which draws nothing");

    BuiltModel out;
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    // The writer cuts further digits off instead of rounding, which is why writeFloats rounds
    // beforehand. Numbers written directly, such as pivots and parameter limits, are cut.
    w.SetMaxDecimalPlaces(6);
    w.StartObject();
    w.Key("canvas");
    w.StartArray();
    w.Int(rig.width);
    w.Int(rig.height);
    w.EndArray();
    w.Key("params");
    w.StartArray();
    for (const Param& p : rig.params) {
        w.StartObject();
        w.Key("id");
        w.String(p.id.c_str());
        w.Key("min");
        w.Double(p.min);
        w.Key("max");
        w.Double(p.max);
        w.Key("default");
        w.Double(p.def);
        w.EndObject();
    }
    w.EndArray();
    w.Key("parts");
    w.StartArray();
    // The deformer tree and the hit areas first, so every layer's part finds its parents.
    w.StartObject();
    w.Key("id");
    w.String("PARTS_BASE");
    w.Key("deformers");
    w.StartArray();
    for (const Group& g : rig.groups) {
        writeGroup(w, rig, g);
        ++out.stats.deformers;
    }
    w.EndArray();
    w.Key("meshes");
    w.StartArray();
    for (const HitArea& h : rig.hitAreas) writeHitArea(w, rig, h, out.stats);
    w.EndArray();
    w.EndObject();

    std::vector<std::string> hidden = hiddenParts(rig);
    std::vector<std::string> partOrder;
    // Collects the parts in the order their first drawn layer appears. A part whose layers all
    // lack pixels is not written.
    for (const Layer* l : drawn)
        if (std::find(partOrder.begin(), partOrder.end(), l->part) == partOrder.end())
            partOrder.push_back(l->part);
    for (const std::string& part : partOrder) {
        w.StartObject();
        w.Key("id");
        w.String(part.c_str());
        w.Key("visible");
        w.Bool(std::find(hidden.begin(), hidden.end(), part) == hidden.end());
        w.Key("deformers");
        w.StartArray();
        for (const Layer* l : drawn) {
            // Only layers in a turning group get a warp. It goes into the layer's own part, ahead
            // of the mesh that names it as parent.
            if (l->part != part || rig.groups[size_t(l->group)].turn.empty()) continue;
            const ManifestLayer* ml = manifest.find(l->id);
            writeTurnWarp(w, rig, *l, Rect{ml->cx, ml->cy, ml->cx + ml->cw, ml->cy + ml->ch});
            ++out.stats.deformers;
        }
        w.EndArray();
        w.Key("meshes");
        w.StartArray();
        for (const Layer* l : drawn) {
            if (l->part != part) continue;
            const ManifestLayer* ml = manifest.find(l->id);
            // The lookup cannot fail here: `drawn` holds only layers found in the manifest with a
            // page number of 0 or more.
            writeMesh(w, rig, *l, *ml, manifest, pages[size_t(ml->atlas)], out.stats);
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    out.text.assign(buffer.GetString(), buffer.GetSize());
    for (const Manifest::Page& p : manifest.pages) {
        // Same order as the manifest's pages, so the number written as a mesh's "texture" picks
        // the right name.
        out.textures.push_back(p.file);
        // The cast makes the product 64 bits wide, and dividing last loses less than one byte per
        // page: 1024 × 1024 gives 5592405.
        out.stats.textureBytes += (long long)p.width * p.height * 4 * 4 / 3;
    }
    return out;
}

// Parses the text into a runtime model, writes it as bytes and loads those bytes again, so a file
// the loader refuses fails the build instead of reaching the app.
std::vector<unsigned char> writeModelFile(const std::string& modelText) {
    std::string error;
    puppet::ModelImpl* model =
        puppet::ModelText::fromJson(modelText.data(), int(modelText.size()), &error);
    if (!model) throw BuildError("the runtime refuses the model: " + error);
    std::vector<uint8_t> bytes = puppet::ModelWriter::write(*model, 11);
    delete model;
    puppet::ModelImpl* check = nullptr;
    int code = puppet::ModelLoader::loadModel_exe(bytes.data(), int(bytes.size()), &check);
    // Freed before the code is tested, so the throw below leaks nothing; deleting a null pointer
    // does nothing.
    delete check;
    if (code != 0)
        throw BuildError("the written model does not load (error " + std::to_string(code) + ")");
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

}  // namespace charagen
