#pragma once
// The large generated model the update and drawing benchmarks share: 100 deformers in chains
// of depth 3 to 4, 200 meshes of 250 points, 30 parameters, always from the same seed, with an
// optional number of clip sets (mesh k clips meshes 20 + 2k and 21 + 2k).

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace puppet::bench {

constexpr int PARAMS = 30;
constexpr int MESHES = 200;
constexpr int POINTS_PER_MESH = 250;
constexpr int GRID_CELLS = 4;

struct Generator {
    std::mt19937 rng{2026};

    float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // 1 to 3 distinct parameters, each with pivots -1, 0, 1.
    std::string pivots(int* combos) {
        int k = integer(1, 3);
        std::vector<int> chosen;
        while (int(chosen.size()) < k) {
            int p = integer(0, PARAMS - 1);
            bool dup = false;
            for (int c : chosen) dup = dup || c == p;
            if (!dup) chosen.push_back(p);
        }
        std::string s = "[";
        for (int i = 0; i < k; ++i) {
            s += (i ? ", " : "") + std::string("{\"param\": \"P") +
                 std::to_string(chosen[size_t(i)]) + "\", \"values\": [-1, 0, 1]}";
        }
        *combos = 1;
        for (int i = 0; i < k; ++i) *combos *= 3;
        return s + "]";
    }

    void num(std::string& out, float v) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.5g", double(v));
        out += text;
    }

    // A grid of (cells+1)² points over [x0, x0 + w] × [y0, y0 + h], jittered.
    std::string grid(float x0, float y0, float w, float h) {
        std::string s = "[";
        for (int j = 0; j <= GRID_CELLS; ++j) {
            for (int i = 0; i <= GRID_CELLS; ++i) {
                if (i || j) s += ", ";
                num(s, x0 + w * float(i) / GRID_CELLS + real(-0.02f, 0.02f) * w);
                s += ", ";
                num(s, y0 + h * float(j) / GRID_CELLS + real(-0.02f, 0.02f) * h);
            }
        }
        return s + "]";
    }
};

struct Deformer {
    std::string id;
    bool warp;
};

inline std::string buildModelText(int clipSets) {
    Generator g;
    std::string params;
    for (int i = 0; i < PARAMS; ++i) {
        params += (i ? ", " : "") + std::string("{\"id\": \"P") + std::to_string(i) +
                  "\", \"min\": -1, \"max\": 1, \"default\": 0}";
    }
    // 16 chains of four and 12 of three: 100 deformers, warps and rotations alternating.
    std::vector<Deformer> all;
    std::string deformers;
    int chain = 0;
    for (int c = 0; c < 28; ++c, ++chain) {
        int depth = c < 16 ? 4 : 3;
        std::string parent;
        bool warp = c % 2 == 0;
        for (int level = 0; level < depth; ++level, warp = !warp) {
            std::string id = "D" + std::to_string(c) + "_" + std::to_string(level);
            int combos = 0;
            std::string pivots = g.pivots(&combos);
            // Local units of the parent: the canvas, a warp's unit square, a rotation's units.
            bool parentIsWarp = !parent.empty() && all.back().warp;
            bool parentIsRotation = !parent.empty() && !all.back().warp;
            std::string d = "{\"id\": \"" + id +
                            "\", \"parent\": " + (parent.empty() ? "null" : "\"" + parent + "\"");
            if (warp) {
                d += ", \"type\": \"warp\", \"cells\": [" + std::to_string(GRID_CELLS) + ", " +
                     std::to_string(GRID_CELLS) + "], \"pivots\": " + pivots + ", \"grids\": [";
                for (int k = 0; k < combos; ++k) {
                    if (k) d += ", ";
                    if (parentIsWarp) {
                        d += g.grid(0.1f, 0.1f, 0.8f, 0.8f);
                    } else if (parentIsRotation) {
                        d += g.grid(-40, -40, 80, 80);
                    } else {
                        d += g.grid(g.real(0, 400), g.real(0, 400), 300, 300);
                    }
                }
            } else {
                d += ", \"type\": \"rotation\", \"pivots\": " + pivots + ", \"frames\": [";
                for (int k = 0; k < combos; ++k) {
                    if (k) d += ", ";
                    d += "{\"origin\": [";
                    if (parentIsWarp) {
                        g.num(d, g.real(0.3f, 0.7f));
                        d += ", ";
                        g.num(d, g.real(0.3f, 0.7f));
                    } else {
                        g.num(d, g.real(100, 500));
                        d += ", ";
                        g.num(d, g.real(100, 500));
                    }
                    // Under a warp the frame's units are the warp's unit square: a small scale
                    // keeps its children on the warp, as an authored model does.
                    d += parentIsWarp ? "], \"scale\": [0.008, 0.008], \"rotation\": "
                                      : "], \"scale\": [1, 1], \"rotation\": ";
                    g.num(d, g.real(-30, 30));
                    d += "}";
                }
            }
            d += "], \"opacities\": [";
            for (int k = 0; k < combos; ++k) d += k ? ", 1" : "1";
            d += "]}";
            deformers += (deformers.empty() ? "" : ",\n") + d;
            all.push_back({id, warp});
            parent = id;
        }
    }
    std::string meshes;
    std::vector<double> order;
    for (int m = 0; m < MESHES; ++m) {
        // Mostly on the deeper deformers, where the chains end.
        const Deformer& parent = all[size_t(g.integer(0, int(all.size()) - 1))];
        int combos = 0;
        std::string pivots = g.pivots(&combos);
        std::string s = "{\"id\": \"M" + std::to_string(m) + "\", \"parent\": \"" + parent.id +
                        "\", \"pivots\": " + pivots + ", \"orders\": [";
        // Clip sets: meshes 0 .. clipSets-1 clip two meshes each, from mesh 20 on.
        if (m >= 20 && m < 20 + 2 * clipSets)
            s.insert(s.size() - std::strlen(", \"orders\": ["),
                     ", \"clip\": [\"M" + std::to_string((m - 20) / 2) + "\"]");
        for (int k = 0; k < combos; ++k) s += (k ? ", " : "") + std::to_string(g.integer(400, 600));
        s += "], \"indices\": [";
        for (int t = 0; t + 2 < POINTS_PER_MESH; ++t) {
            s += (t ? ", " : "") + std::to_string(t) + ", " + std::to_string(t + 1) + ", " +
                 std::to_string(t + 2);
        }
        s += "], \"uvs\": [";
        for (int p = 0; p < POINTS_PER_MESH; ++p) s += p ? ", 0.5, 0.5" : "0.5, 0.5";
        s += "], \"shapes\": [";
        float lo = parent.warp ? 0.05f : -30, hi = parent.warp ? 0.95f : 30;
        for (int k = 0; k < combos; ++k) {
            s += k ? ", [" : "[";
            for (int p = 0; p < 2 * POINTS_PER_MESH; ++p) {
                if (p) s += ", ";
                g.num(s, g.real(lo, hi));
            }
            s += "]";
        }
        s += "]}";
        meshes += (meshes.empty() ? "" : ",\n") + s;
    }
    return "{\"canvas\": [1024, 1024], \"params\": [" + params +
           "], \"parts\": [{\"id\": \"BODY\", \"deformers\": [" + deformers + "], \"meshes\": [" +
           meshes + "]}]}";
}

}  // namespace puppet::bench
