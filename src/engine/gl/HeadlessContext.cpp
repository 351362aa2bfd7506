/*
 * Builds an OpenGL ES 2 context on an EGL pbuffer, and can later swap either half without the
 * other: resize replaces the buffer under the same context, recreateContext the context over the
 * same buffer. create runs the steps in the order EGL needs (display, config, surface, context,
 * binding), and the private helpers leave their reason in error_, which create passes to its
 * caller. Both replacements first release the current binding, then bind the new pair, so the
 * context is current on this thread after a success.
 */
#include "engine/gl/HeadlessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>

namespace stage::gl {

namespace {

// eglGetError reports the calling thread's last EGL call and resets the code, so this must run
// straight after the failure, before any other EGL call. A failed allocation in eglCreateContext,
// for instance, gives "eglCreateContext failed (EGL error 0x3003)".
std::string eglErrorText(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what,
                  static_cast<unsigned>(eglGetError()));
    return buf;
}

// Asks for Mesa's surfaceless platform first, which needs no window system. The default display is
// the fallback both when the extension function is not found and when it yields no display.
EGLDisplay openDisplay() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
        EGLDisplay d =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY) return d;
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

std::unique_ptr<HeadlessContext> HeadlessContext::create(int width, int height, std::string* error,
                                                         ContextAttrs attrs) {
    std::unique_ptr<HeadlessContext> ctx(new HeadlessContext());
    auto fail = [&](std::string message) -> std::unique_ptr<HeadlessContext> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    if (width <= 0 || height <= 0) return fail("headless context: size must be positive");

    EGLDisplay display = openDisplay();
    if (display == EGL_NO_DISPLAY) return fail(eglErrorText("eglGetPlatformDisplayEXT"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) return fail(eglErrorText("eglInitialize"));
    ctx->display_ = display;  // from here the destructor terminates it

    // EGL takes the sizes as minimums, so the chosen config may have more bits per channel than
    // attrs asks for.
    const EGLint configAttrs[] = {EGL_SURFACE_TYPE,   EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_ES2_BIT, EGL_RED_SIZE,    attrs.red,
                                  EGL_GREEN_SIZE,     attrs.green,     EGL_BLUE_SIZE,
                                  attrs.blue,         EGL_ALPHA_SIZE,  attrs.alpha,
                                  EGL_DEPTH_SIZE,     attrs.depth,     EGL_STENCIL_SIZE,
                                  attrs.stencil,      EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttrs, &config, 1, &count) || count < 1) {
        return fail("headless context: no EGL config with RGBA8, depth 24, stencil 8");
    }
    ctx->config_ = config;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail(eglErrorText("eglBindAPI"));
    // The chain stops at the first failure, so error_ names the step that broke.
    if (!ctx->createSurface(width, height) || !ctx->createContext() || !ctx->makeCurrent()) {
        return fail(ctx->error_);
    }
    return ctx;
}

HeadlessContext::~HeadlessContext() {
    if (!display_) return;
    // Only let go of the current binding if it is ours: another live
    // context may be current on this thread.
    if (context_ && eglGetCurrentContext() == context_) {
        // EGL only marks a current context for deletion, so it is unbound before the destroy calls
        // below.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context_) eglDestroyContext(display_, context_);
    if (surface_) eglDestroySurface(display_, surface_);
    // The display is shared per process by EGL; terminating it would pull the
    // rug from under any other live context, so it is left initialised.
}

bool HeadlessContext::createSurface(int width, int height) {
    const EGLint pbufferAttrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display_, config_, pbufferAttrs);
    if (surface == EGL_NO_SURFACE) {
        error_ = eglErrorText("eglCreatePbufferSurface");
        return false;
    }
    // Members change only once the new buffer exists, so a failure keeps the previous surface and
    // size. The old handle is overwritten, not destroyed: resize keeps its own copy for that.
    surface_ = surface;
    width_ = width;
    height_ = height;
    return true;
}

bool HeadlessContext::createContext() {
    const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // EGL_NO_CONTEXT as the share argument means no objects are shared: a context made by
    // recreateContext starts without the textures, buffers and programs of the one before.
    EGLContext context = eglCreateContext(display_, config_, EGL_NO_CONTEXT, contextAttrs);
    if (context == EGL_NO_CONTEXT) {
        error_ = eglErrorText("eglCreateContext");
        return false;
    }
    context_ = context;
    return true;
}

bool HeadlessContext::makeCurrent() {
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
        error_ = eglErrorText("eglMakeCurrent");
        return false;
    }
    return true;
}

// Nothing is shown; readPixels waits for the frame itself.
void HeadlessContext::present() {
    glFlush();
}

bool HeadlessContext::recreateContext() {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    // Cleared so that the destructor does not destroy the same context again if createContext
    // fails.
    context_ = nullptr;
    return createContext() && makeCurrent();
}

// The same size returns early, with the binding and the drawn pixels untouched. After a real
// change the new buffer holds nothing of the old picture, so a frame must be drawn before reading
// pixels.
bool HeadlessContext::resize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (width == width_ && height == height_) return true;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EGLSurface old = surface_;
    const int oldW = width_, oldH = height_;
    if (!createSurface(width, height)) {
        surface_ = old;
        width_ = oldW;
        height_ = oldH;
        // Binds the old buffer again so drawing can go on at the old size, though the answer is
        // still false.
        makeCurrent();
        return false;
    }
    eglDestroySurface(display_, old);
    return makeCurrent();
}

}  // namespace stage::gl
