#pragma once
// Tiny printf-style log. Warnings always reach stderr; debug lines only when
// enabled (setDebugLogging, or KIRARU_DEBUG=1 in the environment). A sink may
// be installed to capture every line (tests, tools), debug lines included.

#include <functional>
#include <string_view>

namespace stage {

enum class LogLevel { Debug, Warning };

using LogSink = std::function<void(LogLevel, std::string_view line)>;

void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

void setDebugLogging(bool enabled);
bool debugLoggingEnabled();

// Installs a sink that sees every line; returns the previous one. An empty
// sink restores plain stderr output.
LogSink setLogSink(LogSink sink);

}  // namespace stage
