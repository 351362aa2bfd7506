#pragma once
// Turns live particles into textured quads for a premultiplied-alpha renderer.
//
// The engine draws everything with blending (ONE, ONE_MINUS_SRC_ALPHA) on premultiplied
// colours. The designer files' two usual blend modes both fit that one state: normal
// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA, or ONE, ONE_MINUS_SRC_ALPHA) premultiplies the colour;
// additive (SRC_ALPHA, ONE, or ONE, ONE) premultiplies and writes alpha 0, which makes
// "src + dst * (1 - 0)" an addition. Other pairs are reported so a node can fall back.

#include <cstdint>
#include <vector>

#include "engine/particles/ParticleSystem.h"

namespace stage {

// The layout of the renderer's quad vertex: position, texture coordinate, premultiplied RGBA.
struct ParticleVertex {
    float x, y;
    float u, v;
    uint8_t r, g, b, a;
};
static_assert(sizeof(ParticleVertex) == 20);

enum class ParticleBlend { Normal, Additive, Unsupported };

ParticleBlend classifyBlend(int source, int destination);

// 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// Appends 4 vertices per live particle (bottom-left, bottom-right, top-left, top-right; the
// top edge takes v0): a square of the particle's size around its position, turned clockwise
// by its rotation, through `transform`. Free-moving particles (position type 0) stay where
// they were born when the emitter moves. Unsupported blends draw as Normal.
void appendParticleQuads(const ParticleSystem& system, const Affine2D& transform,
                         std::vector<ParticleVertex>& out, float u0 = 0, float v0 = 0, float u1 = 1,
                         float v1 = 1);
// The same quads written to `out`, which has room for 4 * system.count() vertices (a
// renderer's own buffer, so nothing is copied on the way).
void writeParticleQuads(const ParticleSystem& system, const Affine2D& transform,
                        ParticleVertex* out, float u0 = 0, float v0 = 0, float u1 = 1,
                        float v1 = 1);

}  // namespace stage
