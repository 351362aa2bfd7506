#pragma once
// RGBA8 images in memory; pictures read from PNG (libpng) and JPEG (libjpeg-turbo) files,
// written as PNG.
//
// Images in memory are premultiplied (colour already multiplied by alpha),
// which is what the renderer's blending (ONE, ONE_MINUS_SRC_ALPHA) expects.
// Loading premultiplies, except files whose text chunk "Comment" reads
// kPremultipliedMark (the atlas tool's textures: already premultiplied);
// saving un-premultiplies again.
//
// decodeImage/loadImage pick the decoder by the file's first bytes, never by its name, turn
// a camera picture upright by its EXIF orientation, and shrink a picture wider or higher
// than the caller's limit (the GL texture limit) to fit, aspect kept. What cannot be read —
// damaged, truncated, not a picture, or too large to hold — gives an empty image and a reason,
// and never allocates more than the budget below.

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

// Files larger than this on a side are refused before anything is allocated.
inline constexpr int kMaxSourceSide = 16384;
// The decoded pixels are at most this many (256 MB of RGBA); a JPEG over it is decoded at a
// reduced scale, a PNG over it is refused.
inline constexpr long long kMaxDecodedPixels = 64LL * 1024 * 1024;

struct DecodeLimits {
    int maxSide = 0;  // > 0: the result is shrunk to fit maxSide x maxSide
};

// PNG or JPEG, by content.
Image decodeImage(std::span<const uint8_t> bytes, const DecodeLimits& limits = {},
                  std::string* error = nullptr);
Image loadImage(const std::string& path, const DecodeLimits& limits = {},
                std::string* error = nullptr);

// Decodes a baseline or progressive JPEG (grey, YCbCr, CMYK) into RGBA8, upright by its EXIF
// orientation. A truncated file is refused rather than shown half grey.
Image decodeJpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits = {},
                 std::string* error = nullptr);

// The EXIF orientation (1..8) in the payload of a JPEG APP1 segment ("Exif\0\0" + TIFF);
// 1 (as stored) when there is none or it cannot be read.
int exifOrientation(std::span<const uint8_t> app1);
// Turns pixels stored with EXIF orientation `orientation` upright.
Image applyOrientation(Image img, int orientation);
// Shrinks (area average) to fit maxSide x maxSide, aspect kept; smaller images are returned
// as they are.
Image shrinkToFit(Image img, int maxSide);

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
// GL_MAX_TEXTURE_SIZE of the current context (0 without one).
int maxTextureSize();

}  // namespace stage::image
