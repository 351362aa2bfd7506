#pragma once
// Small value types of the scene graph: points, sizes, rectangles, colours
// and a column-major 4x4 matrix (only its 2D affine part is ever non-trivial,
// but custom render commands hand the full matrix to GL code).

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace stage {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float distance(Vec2 o) const { return std::hypot(x - o.x, y - o.y); }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    constexpr bool operator==(const Rect&) const = default;
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

// Column-major like GL: element (row, col) is m[col * 4 + row].
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 ortho(float left, float right, float bottom, float top, float zNear = -1024,
                      float zFar = 1024) {
        Mat4 r;
        r.m[0] = 2 / (right - left);
        r.m[5] = 2 / (top - bottom);
        r.m[10] = -2 / (zFar - zNear);
        r.m[12] = -(right + left) / (right - left);
        r.m[13] = -(top + bottom) / (top - bottom);
        r.m[14] = -(zFar + zNear) / (zFar - zNear);
        return r;
    }
    // The 2D affine transform x' = a x + c y + tx, y' = b x + d y + ty.
    static Mat4 affine(float a, float b, float c, float d, float tx, float ty) {
        Mat4 r;
        r.m[0] = a;
        r.m[1] = b;
        r.m[4] = c;
        r.m[5] = d;
        r.m[12] = tx;
        r.m[13] = ty;
        return r;
    }

    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c) {
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
                r.m[c * 4 + row] = s;
            }
        }
        return r;
    }

    // this * o for two 2D affine matrices (what node transforms are): 12
    // multiplies instead of 64. z and w rows stay those of the identity.
    Mat4 affineMultiply(const Mat4& o) const {
        return affine(m[0] * o.m[0] + m[4] * o.m[1], m[1] * o.m[0] + m[5] * o.m[1],
                      m[0] * o.m[4] + m[4] * o.m[5], m[1] * o.m[4] + m[5] * o.m[5],
                      m[0] * o.m[12] + m[4] * o.m[13] + m[12],
                      m[1] * o.m[12] + m[5] * o.m[13] + m[13]);
    }

    Vec2 apply(Vec2 p) const {
        return {m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]};
    }

    // Inverse of the 2D affine part (the transforms nodes build); a singular
    // matrix (a node scaled to 0) gives the identity.
    Mat4 affineInverse() const {
        const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
        const float det = a * d - b * c;
        if (std::fabs(det) < 1e-12f) return {};
        const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return affine(ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty));
    }
};

// Axis-aligned bounds of r after the transform.
inline Rect transformRect(const Mat4& t, const Rect& r) {
    const Vec2 p[4] = {t.apply({r.minX(), r.minY()}), t.apply({r.maxX(), r.minY()}),
                       t.apply({r.minX(), r.maxY()}), t.apply({r.maxX(), r.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace stage
