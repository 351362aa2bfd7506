#pragma once
// 8-bit RGBA PNG files. The bytes are stored as given; for premultiplied
// colour (what the model renderer blends with ONE, ONE_MINUS_SRC_ALPHA) a text
// chunk "Comment: premultiplied alpha" says so.
#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> px;  // w * h * 4 bytes, r g b a
};

// Returns "" on success, otherwise the reason.
std::string writeRgbaPng(const std::string& path, const RgbaImage& img, bool premultiplied);
std::string readRgbaPng(const std::string& path, RgbaImage& out);
