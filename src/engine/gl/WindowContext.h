#pragma once
// A desktop window with an OpenGL ES 2 context, through SDL2.
// Resizable and HiDPI-aware: the frame size is given in window points,
// pixelWidth()/pixelHeight() report the drawable size in pixels.

#include <memory>
#include <string>

#include "engine/gl/Surface.h"

struct SDL_Window;

namespace stage::gl {

class WindowContext final : public Surface {
  public:
    // Initialises SDL's video (and events), opens the window and makes its
    // context current with vsync on. Null and *error set on failure.
    static std::unique_ptr<WindowContext> create(const std::string& title, int width, int height,
                                                 std::string* error = nullptr,
                                                 ContextAttrs attrs = {});
    ~WindowContext() override;
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;

    int pixelWidth() const override;
    int pixelHeight() const override;
    bool makeCurrent() override;
    void present() override;
    bool recreateContext() override;

    // Window size in points (mouse coordinates are in points).
    int pointWidth() const;
    int pointHeight() const;
    void setFrameSize(int width, int height);

    SDL_Window* window() const { return window_; }
    uint32_t windowId() const;

  private:
    WindowContext() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
};

}  // namespace stage::gl
