// The JPEG decoder on arbitrary bytes: it must refuse or decode, never crash, and stay
// within the size limit it was given. The EXIF segment reader gets the same bytes on its own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::string error;
    const stage::image::Image img = stage::image::decodeJpeg(bytes, {.maxSide = 256}, &error);
    if (!img.empty() && (img.width > 256 || img.height > 256 ||
                         img.pixels.size() != static_cast<size_t>(img.width) * img.height * 4))
        std::abort();
    const int orientation = stage::image::exifOrientation(bytes);
    if (orientation < 1 || orientation > 8) std::abort();
    return 0;
}
