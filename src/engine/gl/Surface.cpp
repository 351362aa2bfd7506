/*
 * Reads framebuffer pixels back and turns GL's bottom-up rows into a top-down image.
 */
#include "engine/gl/Surface.h"

#include <GLES2/gl2.h>

#include <cstring>

namespace stage::gl {

std::vector<uint8_t> readFramebufferRGBA(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> raw(row * static_cast<size_t>(h));
    // An alignment of 8 set elsewhere would pad a 3-pixel row from 12 to 16 bytes and overrun raw.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    std::vector<uint8_t> flipped(raw.size());
    for (int r = 0; r < h; ++r) {
        // With h = 4, output row 0 comes from GL row 3.
        std::memcpy(&flipped[static_cast<size_t>(r) * row],
                    &raw[static_cast<size_t>(h - 1 - r) * row], row);
    }
    return flipped;
}

std::vector<uint8_t> Surface::readPixels() const {
    return readFramebufferRGBA(0, 0, pixelWidth(), pixelHeight());
}

}  // namespace stage::gl
