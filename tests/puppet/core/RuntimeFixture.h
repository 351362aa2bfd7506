#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puppet/core/Puppet.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet::test {

// Records the runtime's log lines instead of writing them to standard error.
class LogRecorder {
  public:
    LogRecorder() { UtDebug::setSink(&LogRecorder::record, this); }
    ~LogRecorder() { UtDebug::setSink(nullptr, nullptr); }

    bool contains(const std::string& text) const {
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& line : lines) n += line.find(text) != std::string::npos;
        return n;
    }

    std::vector<std::string> lines;

  private:
    static void record(const char* line, void* self) {
        static_cast<LogRecorder*>(self)->lines.emplace_back(line);
    }
};

// A started runtime for the duration of each test.
class RuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override { Puppet::init(nullptr); }
    void TearDown() override { Puppet::dispose(); }

    LogRecorder log;
};

}  // namespace puppet::test
