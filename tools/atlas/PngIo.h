#pragma once
// 8-bit RGBA PNG files holding premultiplied colour (what the model renderer
// blends with ONE, ONE_MINUS_SRC_ALPHA). The bytes are stored as given; a text
// chunk records that the alpha is premultiplied.
#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> px;  // w * h * 4 bytes, r g b a
};

// Returns "" on success, otherwise the reason.
std::string writeRgbaPng(const std::string& path, const RgbaImage& img);
std::string readRgbaPng(const std::string& path, RgbaImage& out);
