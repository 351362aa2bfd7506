#pragma once
// A fixture that reads a tool's JSON output with the runtime's own reader. The readers live
// until the test ends and are freed before the fixture below it disposes of the runtime.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"

namespace puppet::test {

template <class Fixture>
class ParsesOutput : public Fixture {
  protected:
    Value& parse(const std::string& text) {
        Json* json = Json::parseFromBytes(text.data(), int(text.size()));
        EXPECT_TRUE(json && !json->getErrorMessage()) << text;
        if (!json) return *Value::NULL_VALUE;
        parsed.push_back(json);
        return json->getRoot();
    }
    void TearDown() override {
        for (Json* json : parsed) delete json;
        Fixture::TearDown();
    }
    std::vector<Json*> parsed;
};

}  // namespace puppet::test
