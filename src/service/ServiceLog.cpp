#include "service/ServiceLog.h"

#include <cstdarg>
#include <cstdio>

namespace service {

namespace {
void emit(const char* prefix, const char* format, va_list args) {
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    // One write per line so that lines of concurrent writers do not interleave.
    std::fprintf(stderr, "kiraru-alarmd: %s%s\n", prefix, line);
    std::fflush(stderr);
}
}  // namespace

void logInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit("", format, args);
    va_end(args);
}

void logProblem(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit("warning: ", format, args);
    va_end(args);
}

}  // namespace service
