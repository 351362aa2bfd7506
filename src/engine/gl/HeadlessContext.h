#pragma once
// An OpenGL ES 2 context without a display: EGL on Mesa's surfaceless
// platform (llvmpipe when no GPU is around) drawing into a pbuffer, so the
// default framebuffer (name 0) is a real RGBA8 / depth 24 / stencil 8 buffer
// and code that rebinds framebuffer 0 behaves as on a window.
//
// Standalone on purpose: tools render with it without any scene code.
//
//   std::string error;
//   auto ctx = stage::gl::HeadlessContext::create(256, 256, &error);
//   ... GL calls ...
//   std::vector<uint8_t> rgba = ctx->readPixels();   // top row first

#include <memory>
#include <string>

#include "engine/gl/Surface.h"

namespace stage::gl {

class HeadlessContext final : public Surface {
  public:
    // Creates the context and makes it current. Null (and *error set) when
    // EGL or the surfaceless platform is unavailable.
    static std::unique_ptr<HeadlessContext> create(int width, int height,
                                                   std::string* error = nullptr,
                                                   ContextAttrs attrs = {});
    ~HeadlessContext() override;
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }
    bool makeCurrent() override;
    void present() override;  // flushes the frame (glFlush); nothing to show
    bool recreateContext() override;

    // New buffer size; the context (and its GL objects) survive.
    bool resize(int width, int height);

    const std::string& lastError() const { return error_; }

  private:
    HeadlessContext() = default;
    bool createSurface(int width, int height);
    bool createContext();

    void* display_ = nullptr;  // EGLDisplay
    void* config_ = nullptr;   // EGLConfig
    void* surface_ = nullptr;  // EGLSurface
    void* context_ = nullptr;  // EGLContext
    int width_ = 0, height_ = 0;
    std::string error_;
};

}  // namespace stage::gl
