#pragma once
// The rig as the builder uses it (docs/rig-format.md): parameters, the deformer groups,
// the layers with their behaviours, hit areas. Parsed and checked in one pass, so later
// stages can trust every reference.

#include <string>
#include <vector>

#include "JsonUtil.h"

namespace charagen {

struct Param {
    std::string id;
    double min = 0, max = 0, def = 0;
};

// "keys": [[v, value], ...], each value flattened: a number (1), [dx, dy] (2), or the nine
// displacements of a grid (18; "rest" = zeros).
struct Keys {
    std::vector<double> at;
    std::vector<std::vector<double>> values;
    int width = 1;
    // Linear between keys, holding the end values outside them.
    std::vector<double> eval(double v) const;
};

enum class BehaviourType { Shift, Rotate, Scale, Opacity, Bend, Grid };

struct Behaviour {
    BehaviourType type = BehaviourType::Shift;
    std::string param;
    Keys keys;
    bool hasOrigin = false;
    double ox = 0, oy = 0;  // rotate / scale origin
    // bend root: an edge ("top", "bottom", "left", "right") or a point
    std::string rootEdge;
    double rx = 0, ry = 0;
};

struct Turn {
    std::string param;
    Keys keys;  // [dx, dy] per key at depth 1
};

struct Group {
    std::string id;        // rig id, e.g. "head"
    std::string deformer;  // "B_HEAD"
    bool rotation = true;
    int parent = -1;                            // index into Rig::groups, -1 = canvas
    double ox = 0, oy = 0;                      // rotation origin
    double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;  // warp bounds
    int cols = 1, rows = 1;
    std::vector<Behaviour> behaviours;
    std::vector<Turn> turn;
    double roundness = 0;
};

struct Layer {
    std::string id;
    std::string drawable;  // "D_HAIR_BACK"
    std::string part;
    int group = -1;
    double depth = 0;
    std::string costume;  // empty = shared
    std::vector<std::string> clip;
    std::vector<Behaviour> behaviours;
    int index = 0;  // place in the rig's layer list (draw order)
};

struct HitArea {
    std::string name, id;
    int group = -1;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Rig {
    std::string name;
    int width = 0, height = 0;
    std::vector<std::string> costumes;
    double cell = 48;
    int alphaThreshold = 4;
    std::vector<Param> params;
    std::vector<Group> groups;
    std::vector<Layer> layers;
    std::vector<HitArea> hitAreas;
    JDoc doc;  // the whole file, for the sections copied as they are

    int findParam(const std::string& id) const;
    int findGroup(const std::string& id) const;
    const Layer* findLayer(const std::string& id) const;
    // Layers of one costume in draw order.
    std::vector<const Layer*> costumeLayers(const std::string& costume) const;
};

// Parses and checks; throws BuildError naming the first problem.
Rig loadRig(const std::string& path);
Rig parseRig(const std::string& jsonText, const std::string& what);

// "head" -> "HEAD", the id part of deformer and drawable names.
std::string upperId(const std::string& id);

}  // namespace charagen
