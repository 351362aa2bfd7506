#pragma once
// RGBA8 images in memory and PNG files through libpng.
//
// Images in memory are premultiplied (colour already multiplied by alpha),
// which is what the renderer's blending (ONE, ONE_MINUS_SRC_ALPHA) expects.
// Loading premultiplies, except files whose text chunk "Comment" reads
// kPremultipliedMark (the atlas tool's textures: already premultiplied);
// saving un-premultiplies again.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace stage::image {

inline constexpr const char* kPremultipliedMark = "premultiplied alpha";

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4, top row first, premultiplied

    bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes a PNG of any colour type/bit depth into premultiplied RGBA8.
// Empty image and *error set for anything that is not a readable PNG.
Image decodePng(std::span<const uint8_t> bytes, std::string* error = nullptr);
Image loadPng(const std::string& path, std::string* error = nullptr);

// Writes RGBA8 as PNG. `premultiplied` says whether `pixels` are, in which
// case they are un-premultiplied first. False and *error set on failure.
bool savePng(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
             bool premultiplied, std::string* error = nullptr);
inline bool savePng(const std::string& path, const Image& img, std::string* error = nullptr) {
    return savePng(path, img.width, img.height, img.pixels, true, error);
}

void premultiply(std::span<uint8_t> rgba);
void unpremultiply(std::span<uint8_t> rgba);

// Uploads to a new GL texture (linear filtering, clamp to edge); with
// `mipmaps` builds the chain and uses LINEAR_MIPMAP_LINEAR. Needs a current
// context; returns the texture name (0 on failure).
uint32_t uploadTexture(const Image& img, bool mipmaps = false);

}  // namespace stage::image
