#pragma once

#include <string>

namespace puppet::test {

// A small model in the text form that uses every model class and every field that a format
// version added: a rotation deformer with mirror flags and opacities, a warp attached to it over
// two parameters, a mesh with clip ids and options, meshes on the canvas.
inline const char* sampleModelJson() {
    return R"({
  "canvas": [640, 480],
  "params": [
    {"id": "PARAM_A", "min": -30, "max": 30, "default": 0},
    {"id": "PARAM_B", "min": 0, "max": 1, "default": 0.25}
  ],
  "parts": [
    {"id": "PART_BODY", "visible": true, "flag": true,
     "deformers": [
       {"id": "ROT", "type": "rotation", "parent": null,
        "pivots": [{"param": "PARAM_A", "values": [-30, 0, 30]}],
        "frames": [
          {"origin": [320, 400], "scale": [1, 1], "rotation": -10, "reflect": [false, false]},
          {"origin": [320, 400], "scale": [1.5, 1], "rotation": 0, "reflect": [true, false]},
          {"origin": [320.5, 399.25], "scale": [1, 2], "rotation": 10, "reflect": [false, true]}],
        "opacities": [1, 0.5, 0.75]},
       {"id": "WARP", "type": "warp", "parent": "ROT", "cells": [2, 1],
        "pivots": [{"param": "PARAM_A", "values": [-30, 30]}, {"param": "PARAM_B", "values": [0, 1]}],
        "grids": [
          [0, 0, 5, 0, 10, 0, 0, 10, 5, 10, 10, 10],
          [1, 0, 6, 0, 11, 0, 1, 10, 6, 10, 11, 10],
          [0, 1, 5, 1, 10, 1, 0, 11, 5, 11, 10, 11],
          [1, 1, 6, 1, 11, 1, 1, 11, 6, 11, 11, 11]],
        "opacities": [1, 1, 0.5, 0.5]}],
     "meshes": [
       {"id": "MESH_FACE", "parent": "WARP",
        "pivots": [{"param": "PARAM_B", "values": [0, 1]}],
        "texture": 1, "orders": [500, 510], "opacities": [1, 0.8],
        "clip": ["MESH_SKIN", "MESH_HAIR"], "options": 39, "color": 287454020, "extra": 7,
        "indices": [0, 1, 2, 0, 2, 3],
        "uvs": [0, 0, 1, 0, 1, 1, 0, 1],
        "shapes": [[0, 0, 1, 0, 1, 1, 0, 1], [0, 0, 1, 0, 1, 0.5, 0, 0.5]]}]},
    {"id": "PART_BACK", "visible": false, "flag": false,
     "deformers": [],
     "meshes": [
       {"id": "MESH_SKIN", "parent": "DST_BASE", "pivots": [], "texture": 0,
        "orders": [490], "opacities": [1], "clip": null, "options": 0, "extra": 0,
        "indices": [0, 1, 2], "uvs": [0, 0, 1, 0, 0, 1], "shapes": [[10, 10, 600, 10, 10, 400]]},
       {"id": "MESH_HAIR", "parent": null, "pivots": [], "texture": 0,
        "orders": [520], "opacities": [0.5], "clip": null, "options": 0, "extra": 0,
        "indices": [2, 1, 0], "uvs": [0, 0, 1, 0, 0, 1], "shapes": [[1, 2, 3, 4, 5, 6]]}]}
  ]
})";
}

}  // namespace puppet::test
