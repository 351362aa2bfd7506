/*
 * Installs a sink that collects log lines, then checks that each arrives fully formatted with its
 * level, whatever the debug switch says and however long the line is.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/system/Log.h"

namespace {

TEST(Log, SinkSeesEveryLineFormattedEvenLongOnes) {
    std::vector<std::pair<stage::LogLevel, std::string>> lines;
    stage::LogSink previous = stage::setLogSink(
        [&](stage::LogLevel level, std::string_view line) { lines.emplace_back(level, line); });
    const bool debugWas = stage::debugLoggingEnabled();
    stage::setDebugLogging(false);  // a sink gets debug lines regardless

    stage::logDebug("key %s is %d", "lv_001", 3);
    stage::logWarning("%s", std::string(2000, 'x').c_str());

    // Both settings are restored before the first ASSERT, which returns early on failure; a sink
    // left installed would write to the dead lines vector.
    stage::setLogSink(std::move(previous));
    stage::setDebugLogging(debugWas);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, stage::LogLevel::Debug);
    EXPECT_EQ(lines[0].second, "key lv_001 is 3");
    EXPECT_EQ(lines[1].first, stage::LogLevel::Warning);
    EXPECT_EQ(lines[1].second, std::string(2000, 'x'));
}

}  // namespace
