/*
 * Drains the pending GL error flags into the log and prints a snapshot of driver strings and
 * drawing state. Both entry points work on the context that is current on the calling thread.
 * checkError() clears the flags it reads, so it has to follow closely on the calls it is meant to
 * report, whereas dumpState() only queries and leaves any error it raises pending for the next
 * check.
 */
#include "puppet/core/gl/UtOpenGLDebug.h"

#include <GLES2/gl2.h>

#include "puppet/core/util/UtDebug.h"

namespace puppet {

int UtOpenGLDebug::checkError(const char* label) {
    int first = 0;
    // A lost context can report errors without end; a bounded loop cannot hang the caller.
    for (int guard = 0; guard < 64; ++guard) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        // Later codes are logged but not returned: when GL_INVALID_ENUM (1280) is read before
        // GL_INVALID_VALUE (1281), the result is 1280.
        if (!first) first = int(error);
        switch (error) {
            case GL_INVALID_ENUM:
                UtDebug::print("glError ( %s ) :: GL_INVALID_ENUM\n", label);
                break;
            case GL_INVALID_VALUE:
                UtDebug::print("glError ( %s ) :: GL_INVALID_VALUE\n", label);
                break;
            case GL_INVALID_OPERATION:
                UtDebug::print("glError ( %s ) :: GL_INVALID_OPERATION\n", label);
                break;
            case GL_OUT_OF_MEMORY:
                UtDebug::print("glError ( %s ) :: GL_OUT_OF_MEMORY\n", label);
                break;
            default:
                UtDebug::print("glError ( %s ) :: %d (%08X)\n", label, int(error), unsigned(error));
                break;
        }
    }
    return first;
}

namespace {

const char* text(GLenum name) {
    // glGetString() returns null on an error, and a null argument for %s is undefined behaviour,
    // so printable text replaces it.
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "(null)";
}

const char* onOff(GLenum cap) {
    return glIsEnabled(cap) ? "enabled" : "disabled";
}

}  // namespace

void UtOpenGLDebug::dumpState() {
    UtDebug::print("%-20s : %s\n", "GL_VENDOR", text(GL_VENDOR));
    UtDebug::print("%-20s : %s\n", "GL_RENDERER", text(GL_RENDERER));
    UtDebug::print("%-20s : %s\n", "GL_VERSION", text(GL_VERSION));
    UtDebug::print("%-20s : %s\n", "GL_SHADING_LANGUAGE", text(GL_SHADING_LANGUAGE_VERSION));
    UtDebug::print("%-20s : %s\n", "GL_BLEND", onOff(GL_BLEND));
    UtDebug::print("%-20s : %s\n", "GL_CULL_FACE", onOff(GL_CULL_FACE));
    UtDebug::print("%-20s : %s\n", "GL_DEPTH_TEST", onOff(GL_DEPTH_TEST));
    UtDebug::print("%-20s : %s\n", "GL_STENCIL_TEST", onOff(GL_STENCIL_TEST));
    UtDebug::print("%-20s : %s\n", "GL_SCISSOR_TEST", onOff(GL_SCISSOR_TEST));
    // Four elements because GL_VIEWPORT writes x, y, width and height; the single-valued queries
    // fill just v[0].
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_CURRENT_PROGRAM, v);
    UtDebug::print("%-20s : %d\n", "GL_CURRENT_PROGRAM", v[0]);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, v);
    UtDebug::print("%-20s : %d\n", "GL_FRAMEBUFFER", v[0]);
    glGetIntegerv(GL_VIEWPORT, v);
    UtDebug::print("%-20s : %d %d %d %d\n", "GL_VIEWPORT", v[0], v[1], v[2], v[3]);
}

}  // namespace puppet
