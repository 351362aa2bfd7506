#pragma once

namespace puppet {

// OpenGL error and state reports through the runtime's log.
class UtOpenGLDebug {
  public:
    // Reads every pending GL error, printing one line each tagged with `label`; returns the
    // first code, 0 when there was none.
    static int checkError(const char* label);
    // Prints the driver's strings and the drawing state, one line per item.
    static void dumpState();
};

}  // namespace puppet
