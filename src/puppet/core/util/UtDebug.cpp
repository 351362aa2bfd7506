/*
 * Formats log lines and error reports into fixed buffers and hands each piece of text to one sink,
 * or to standard error when none is set. Plain lines go through vlog; errors and assertions go
 * through report, which puts a counted banner before the same vlog call and a closing rule after
 * it. The sink, its context and the error count are static, so a change affects all users of the
 * log.
 */
#include "puppet/core/util/UtDebug.h"

#include <cstdio>
#include <cstring>

namespace puppet {

int UtDebug::errorCount = 0;
UtDebug::Sink UtDebug::sink = nullptr;
void* UtDebug::sinkContext = nullptr;

UtDebug::SinkBinding UtDebug::setSink(Sink s, void* context) {
    SinkBinding previous{sink, sinkContext};
    sink = s;
    sinkContext = context;
    return previous;
}

void UtDebug::emit(const char* text) {
    if (sink) {
        sink(text, sinkContext);
        return;
    }
    std::fprintf(stderr, "puppet: %s", text);
    // Only standard error gets a missing newline added; a sink receives text from print exactly as
    // formatted.
    size_t n = std::strlen(text);
    if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stderr);
}

void UtDebug::vlog(bool newline, const char* format, va_list args) {
    char buffer[256];
    // The size is one short on purpose: at most 254 characters are written, so even a truncated
    // line has index 254 free for the newline and 255 for the terminator.
    std::vsnprintf(buffer, sizeof(buffer) - 1, format, args);
    buffer[sizeof(buffer) - 1] = 0;
    if (newline) {
        size_t n = std::strlen(buffer);
        if (n + 1 < sizeof(buffer)) {
            buffer[n] = '\n';
            buffer[n + 1] = 0;
        }
    }
    emit(buffer);
}

void UtDebug::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(false, format, args);
    va_end(args);
}

void UtDebug::println(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(true, format, args);
    va_end(args);
}

// The banner both error reports open with; it counts the error.
void UtDebug::errorBanner() {
    ++errorCount;
    char head[96];
    std::snprintf(head, sizeof(head),
                  "******************** < ERROR[%3d] @UtDebug > ********************\n",
                  errorCount);
    emit(head);
}

// The message between the banner and the closing rule, through the sink like every line.
void UtDebug::report(const char* where, const char* format, va_list args) {
    errorBanner();
    vlog(true, format, args);
    // The location arrives already formatted with its own newline; error passes null because it
    // has none.
    if (where) emit(where);
    emit("****************************************************************\n");
}

void UtDebug::error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    report(nullptr, format, args);
    va_end(args);
}

void UtDebug::assertF(const char* file, int line, const char* format, ...) {
    char where[256];
    std::snprintf(where, sizeof(where), "\t  @ %s : %d\n", file, line);
    va_list args;
    va_start(args, format);
    report(where, format, args);
    va_end(args);
}

void UtDebug::dumpByte(const void* data, int length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Sixteen bytes at three characters each take 48, plus the terminator; a last row of 5 bytes
    // prints 15 characters.
    char line[16 * 3 + 2];
    for (int i = 0; i < length; i += 16) {
        int n = 0;
        for (int j = i; j < length && j < i + 16; ++j) {
            n += std::snprintf(line + n, sizeof(line) - size_t(n), "%02x ", bytes[j]);
        }
        line[n] = 0;
        println("%s", line);
    }
}

}  // namespace puppet
