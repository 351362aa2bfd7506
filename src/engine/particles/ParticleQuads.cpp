#include "engine/particles/ParticleQuads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace stage {

namespace {

constexpr int kOne = 1, kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303;

uint8_t unit(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

ParticleBlend classifyBlend(int source, int destination) {
    if ((source == kSrcAlpha || source == kOne) && destination == kOneMinusSrcAlpha) {
        return ParticleBlend::Normal;
    }
    if ((source == kSrcAlpha || source == kOne) && destination == kOne) {
        return ParticleBlend::Additive;
    }
    return ParticleBlend::Unsupported;
}

void appendParticleQuads(const ParticleSystem& system, const Affine2D& transform,
                         std::vector<ParticleVertex>& out, float u0, float v0, float u1, float v1) {
    const size_t first = out.size();
    out.resize(first + static_cast<size_t>(system.count()) * 4);
    writeParticleQuads(system, transform, out.data() + first, u0, v0, u1, v1);
}

void writeParticleQuads(const ParticleSystem& system, const Affine2D& transform,
                        ParticleVertex* out, float u0, float v0, float u1, float v1) {
    const ParticleConfig& config = system.config();
    const ParticleBlend blend = classifyBlend(config.blendFuncSource, config.blendFuncDestination);
    const bool additive = blend == ParticleBlend::Additive;
    // With ONE as the source factor the colour is taken as it is, not weighted by its alpha.
    const bool weightByAlpha = config.blendFuncSource != kOne;
    // Locals, not references: the byte-sized colour stores below may alias anything, and would
    // otherwise make the compiler reload every input after each one.
    const Affine2D m = transform;
    const Particle* particles = system.particles();
    const int count = system.count();
    const float shiftX = config.positionType == 0 ? -system.emitterX() : 0;
    const float shiftY = config.positionType == 0 ? -system.emitterY() : 0;
    const bool free = config.positionType == 0;
    ParticleVertex* v = out;
    for (int i = 0; i < count; ++i, v += 4) {
        const Particle& p = particles[i];
        const float px = p.x + (free ? p.startX + shiftX : 0);
        const float py = p.y + (free ? p.startY + shiftY : 0);
        const float a = std::clamp(p.color.a, 0.0f, 1.0f);
        const float w = weightByAlpha ? a : 1.0f;
        const uint8_t r = unit(p.color.r * w), g = unit(p.color.g * w), b = unit(p.color.b * w);
        const uint8_t alpha = additive ? 0 : unit(a);

        const float half = p.size * 0.5f;
        float cr = half, sr = 0;
        if (p.rotation != 0) {  // most sparkles never turn: skip the trigonometry
            const float rad = -p.rotation * 3.14159265358979f / 180.0f;  // clockwise
            cr = std::cos(rad) * half;
            sr = std::sin(rad) * half;
        }
        // Corners (-1,-1), (1,-1), (-1,1), (1,1) turned by the rotation.
        const float cx[4] = {-cr + sr, cr + sr, -cr - sr, cr - sr};
        const float cy[4] = {-sr - cr, sr - cr, -sr + cr, sr + cr};
        const float us[4] = {u0, u1, u0, u1}, vs[4] = {v1, v1, v0, v0};
        // Stored field by field into the destination (the colour as one word): a quad built on
        // the stack and copied over would be read back before its narrow stores retire.
        const uint8_t colour[4] = {r, g, b, alpha};
        uint32_t rgba;
        std::memcpy(&rgba, colour, sizeof rgba);
        for (int k = 0; k < 4; ++k) {
            const float x = px + cx[k], y = py + cy[k];
            v[k].x = m.a * x + m.c * y + m.tx;
            v[k].y = m.b * x + m.d * y + m.ty;
            v[k].u = us[k];
            v[k].v = vs[k];
            std::memcpy(&v[k].r, &rgba, sizeof rgba);
        }
    }
}

}  // namespace stage
