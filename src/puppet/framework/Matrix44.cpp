/*
 * Builds and combines column-major 4×4 matrices; translation, scaling and appending all go through
 * mul with the new matrix on the left.
 */
#include "puppet/framework/Matrix44.h"

#include <cstring>

namespace puppet::framework {

void Matrix44::identity() {
    // Indices 0, 5, 10 and 15 form the diagonal.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix44::setMatrix(const float* values) {
    std::memcpy(m, values, sizeof(m));
}

void Matrix44::mul(const float* a, const float* b, float* dst) {
    float out[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[r + 4 * k] * b[k + 4 * c];
            out[r + 4 * c] = sum;
        }
    }
    std::memcpy(dst, out, sizeof(out));
}

void Matrix44::multTranslate(float x, float y) {
    Matrix44 t;
    t.m[12] = x;
    t.m[13] = y;
    // Left multiplication moves the already scaled result: scale 2, then translate 3 maps x to 2x
    // + 3.
    mul(t.m, m, m);
}

void Matrix44::multScale(float x, float y) {
    Matrix44 s;
    s.m[0] = x;
    s.m[5] = y;
    mul(s.m, m, m);
}

void Matrix44::append(const Matrix44* other) {
    mul(other->m, m, m);
}

}  // namespace puppet::framework
