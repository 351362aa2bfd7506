/*
 * Formats printf-style messages and passes each finished line to the installed sink or to stderr.
 * Both log functions wrap their arguments in a va_list for emit(), which shares one LogState with
 * the setters.
 */
#include "engine/system/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace stage {
namespace {

bool envDebug() {
    const char* v = std::getenv("KIRARU_DEBUG");
    return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// Built on first use, so the environment is read once; setDebugLogging() overrides it afterwards.
struct LogState {
    bool debug = envDebug();
    LogSink sink;
};

LogState& state() {
    static LogState s;
    return s;
}

void emit(LogLevel level, const char* format, va_list args) {
    LogState& s = state();
    if (!s.sink && level == LogLevel::Debug && !s.debug) return;
    char stackBuf[512];
    // Formatting consumes a va_list, and a long line is formatted twice, so the first pass works
    // on a copy.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, format, copy);
    va_end(copy);
    if (n < 0) return;
    std::string line;
    if (static_cast<size_t>(n) < sizeof stackBuf) {
        line.assign(stackBuf, static_cast<size_t>(n));
    } else {
        // One extra byte holds the terminator and is cut off again below. 511 characters still fit
        // the stack buffer; 512 come here.
        line.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<size_t>(n));
    }
    if (s.sink) {
        s.sink(level, line);
        return;
    }
    std::fprintf(stderr, "kiraru %s: %s\n", level == LogLevel::Debug ? "debug" : "warning",
                 line.c_str());
}

}  // namespace

void logDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(LogLevel::Debug, format, args);
    va_end(args);
}

void logWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(LogLevel::Warning, format, args);
    va_end(args);
}

void setDebugLogging(bool enabled) {
    state().debug = enabled;
}
bool debugLoggingEnabled() {
    return state().debug;
}

LogSink setLogSink(LogSink sink) {
    LogSink previous = std::move(state().sink);
    state().sink = std::move(sink);
    return previous;
}

}  // namespace stage
