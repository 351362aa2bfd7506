/*
 * Folds the text, then the style fields in a fixed order, into one running 64-bit hash.
 */
#include "engine/text/TextStyle.h"

#include <cstring>

namespace stage {

namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    void text(std::string_view s) {
        const uint64_t n = s.size();  // length first, so ("ab","c") differs from ("a","bc")
        bytes(&n, sizeof n);
        bytes(s.data(), s.size());
    }
    // Hashes the bit pattern, so floats that compare equal must share one.
    void number(float f) {
        if (f == 0) f = 0;  // -0 and 0 draw the same
        bytes(&f, sizeof f);
    }
    void color(Rgba8 c) {
        // Fixes the byte order as r, g, b, a whatever the struct's layout.
        const unsigned char v[4] = {c.r, c.g, c.b, c.a};
        bytes(v, 4);
    }
};

}  // namespace

// A new TextStyle field must be hashed here too, or changing it alone leaves the key equal and the
// label is not redrawn.
uint64_t textKey(std::string_view text, const TextStyle& s) {
    Fnv f;
    f.text(text);
    f.text(s.font);
    f.number(s.size);
    f.color(s.color);
    f.number(s.outlineWidth);
    f.color(s.outlineColor);
    // One byte each: Center without a shadow adds 0, 1.
    const unsigned char flags[2] = {static_cast<unsigned char>(s.shadow),
                                    static_cast<unsigned char>(s.align)};
    f.bytes(flags, 2);
    f.color(s.shadowColor);
    f.number(s.shadowOffsetX);
    f.number(s.shadowOffsetY);
    f.number(s.letterSpacing);
    f.number(s.maxLineWidth);
    return f.h;
}

}  // namespace stage
