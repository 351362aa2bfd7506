/*
 * Builds and combines column-major 4 × 4 transforms. Each translate, scale or rotate call fills a
 * small matrix and multiplies it on the right through mult, so the call made last acts first on a
 * point.
 */
#include "puppet/core/type/RtMatrix44.h"

#include <cmath>
#include <cstring>

namespace puppet {

RtMatrix44::RtMatrix44() {
    identity();
}

void RtMatrix44::identity() {
    std::memset(tr, 0, sizeof(tr));
    tr[0] = tr[5] = tr[10] = tr[15] = 1;
}

// affineOnly takes the bottom row of both operands as 0, 0, 0, 1 and writes that row itself, so a
// projection needs the full product.
void RtMatrix44::mult(const float* a, const float* b, float* dst, bool affineOnly) {
    float tmp[16];
    // Work in a copy when dst is one of the operands.
    float* out = (dst == a || dst == b) ? tmp : dst;
    if (affineOnly) {
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 3; ++r) {
                float v = 0;
                for (int k = 0; k < 3; ++k) v += a[k * 4 + r] * b[c * 4 + k];
                // With b[15] taken as 1, only the last column picks up the translation of a.
                out[c * 4 + r] = v + (c == 3 ? a[12 + r] : 0);
            }
            out[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
        }
    } else {
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                float v = 0;
                for (int k = 0; k < 4; ++k) v += a[k * 4 + r] * b[c * 4 + k];
                out[c * 4 + r] = v;
            }
        }
    }
    if (out != dst) std::memcpy(dst, out, sizeof(tmp));
}

void RtMatrix44::multRight(const float* m) {
    mult(tr, m, tr);
}

void RtMatrix44::translate(float x, float y, float z) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    // After scale(2, 2, 2), translate(3, 0, 0) puts 2 · 3 = 6 in tr[12]: the shift is measured
    // along the scaled axes.
    multRight(m);
}

void RtMatrix44::scale(float x, float y, float z) {
    float m[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
    multRight(m);
}

void RtMatrix44::rotateX(float t) {
    float c = std::cos(t), s = std::sin(t);
    float m[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    multRight(m);
}

void RtMatrix44::rotateY(float t) {
    float c = std::cos(t), s = std::sin(t);
    float m[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    multRight(m);
}

void RtMatrix44::rotateZ(float t) {
    float c = std::cos(t), s = std::sin(t);
    // A positive angle turns the x axis towards the y axis.
    float m[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    multRight(m);
}

void RtMatrix44::setMatrix(const float* values) {
    std::memcpy(tr, values, sizeof(tr));
}

void RtMatrix44::getCopyMatrix(float* dst) const {
    std::memcpy(dst, tr, sizeof(tr));
}

}  // namespace puppet
