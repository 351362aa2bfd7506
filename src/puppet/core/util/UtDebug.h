#pragma once

#include <cstdarg>

namespace puppet {

// The runtime's log. Every line, error reports included, goes to one sink that the embedding
// program chooses; without one, to the platform log (on the desktop, standard error tagged
// "puppet"). The runtime never writes to standard output, which tools keep for their results.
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
    struct SinkBinding {
        Sink sink;
        void* context;
    };
    // Null restores the platform log. Returns the sink it replaces, so that a caller can
    // put it back.
    static SinkBinding setSink(Sink sink, void* context);

  private:
    static void emit(const char* text);
    static void errorBanner();
    static void vlog(bool newline, const char* format, va_list args);
    static void report(const char* where, const char* format, va_list args);

    static int errorCount;
    static Sink sink;
    static void* sinkContext;
};

}  // namespace puppet
