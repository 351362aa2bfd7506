#pragma once

#include <cstdarg>

namespace puppet {

// The runtime's log: lines go to standard error tagged "puppet" (the platform log on a phone).
// Tests may install a sink that records the lines instead.
class UtDebug {
  public:
    using Sink = void (*)(const char* line, void* context);

    static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void println(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Counts the error and prints it between two banner lines, then flushes.
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void assertF(const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static void dumpByte(const void* data, int length);
    static void debugBreak() {}

    static int getErrorCount() { return errorCount; }
    // Null restores standard error.
    static void setSink(Sink sink, void* context);

  private:
    static void emit(const char* text);
    static void errorBanner();
    static void vlog(bool newline, const char* format, va_list args);

    static int errorCount;
    static Sink sink;
    static void* sinkContext;
};

}  // namespace puppet
