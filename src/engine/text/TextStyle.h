#pragma once
// How a label looks, and a cheap key over text + style so a label redraws only on change.

#include <cstdint>
#include <string>
#include <string_view>

namespace stage {

struct Rgba8 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Rgba8&) const = default;
};

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    std::string font = "fonts/JKG-M_3.ttf";  // asset path; see FontResolver
    float size = 24;                         // pixels per em
    Rgba8 color{255, 255, 255, 255};
    float outlineWidth = 0;  // pixels; 0 draws no outline
    Rgba8 outlineColor{0, 0, 0, 255};
    bool shadow = false;
    Rgba8 shadowColor{0, 0, 0, 255};
    // In the node's space, y up: (4, -4) puts the shadow right of and below the text.
    float shadowOffsetX = 0, shadowOffsetY = 0;
    float letterSpacing = 0;  // extra pixels between neighbouring characters
    float maxLineWidth = 0;   // pixels; 0 never wraps
    TextAlign align = TextAlign::Left;

    bool operator==(const TextStyle&) const = default;
};

// 64-bit FNV-1a over the text and every style field. Equal inputs give equal keys; a label
// compares keys to skip re-rendering.
uint64_t textKey(std::string_view text, const TextStyle& style);

}  // namespace stage
