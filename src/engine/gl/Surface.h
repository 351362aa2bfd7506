#pragma once
// Something the engine can draw into with OpenGL ES 2: a window or an
// off-screen buffer. The surface owns its GL context; the director only
// asks for its size, makes it current and presents a finished frame.

#include <cstdint>
#include <string>
#include <vector>

namespace stage::gl {

// Bits per channel of the default framebuffer.
struct ContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8;
    int depth = 24, stencil = 8;
};

class Surface {
  public:
    virtual ~Surface() = default;

    // Size of the default framebuffer in pixels.
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;

    virtual bool makeCurrent() = 0;
    virtual void present() = 0;

    // Throws the GL context away and builds a new one (every GL object is
    // lost). False when no new context could be made.
    virtual bool recreateContext() = 0;

    // Reads the whole default framebuffer as RGBA8, top row first.
    std::vector<uint8_t> readPixels() const;
};

// Reads a w x h block of the bound framebuffer, top row first (GL reads
// bottom-up; callers always want images the right way up).
std::vector<uint8_t> readFramebufferRGBA(int x, int y, int w, int h);

}  // namespace stage::gl
