/*
 * Opens an SDL2 window with an OpenGL ES 2 context and implements Surface on it. create starts
 * SDL's subsystems, sets hints and GL attributes, then makes window and context; the destructor
 * undoes this in reverse. Sizes are asked of SDL on each call, so a resize by the user needs no
 * bookkeeping here.
 */
#include "engine/gl/WindowContext.h"

#include <SDL2/SDL.h>

namespace stage::gl {

std::unique_ptr<WindowContext> WindowContext::create(const std::string& title, int width,
                                                     int height, std::string* error,
                                                     ContextAttrs attrs) {
    auto fail = [&](const char* what) -> std::unique_ptr<WindowContext> {
        // The message is copied here before the caller's return destroys ctx, so SDL calls during
        // that cleanup cannot replace it.
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL_InitSubSystem");
    // The engine turns touches into its own touch events; SDL's synthetic
    // mouse events would deliver every finger twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");

    // SDL reads these attributes when the window and context are created, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attrs.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attrs.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attrs.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attrs.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attrs.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attrs.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // Created only after SDL_InitSubSystem succeeded, so the destructor's SDL_QuitSubSystem always
    // has a matching start.
    std::unique_ptr<WindowContext> ctx(new WindowContext());
    ctx->window_ = SDL_CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!ctx->window_) return fail("SDL_CreateWindow");
    ctx->context_ = SDL_GL_CreateContext(ctx->window_);
    if (!ctx->context_) return fail("SDL_GL_CreateContext");
    if (!ctx->makeCurrent()) return fail("SDL_GL_MakeCurrent");
    // The result is ignored: a driver that refuses vsync still gets a working window.
    SDL_GL_SetSwapInterval(1);
    return ctx;
}

WindowContext::~WindowContext() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// On a display with scale 2, a window 800 points wide gives 1600 here and 800 from pointWidth.
int WindowContext::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int WindowContext::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

int WindowContext::pointWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int WindowContext::pointHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

void WindowContext::setFrameSize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
}

uint32_t WindowContext::windowId() const {
    return SDL_GetWindowID(window_);
}

bool WindowContext::makeCurrent() {
    return SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) == 0;
}

void WindowContext::present() {
    SDL_GL_SwapWindow(window_);
}

// The window stays open and only the context is replaced. If creation fails, context_ becomes
// null, which the destructor skips.
bool WindowContext::recreateContext() {
    SDL_GL_MakeCurrent(window_, nullptr);
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = SDL_GL_CreateContext(window_);
    return context_ && makeCurrent();
}

}  // namespace stage::gl
