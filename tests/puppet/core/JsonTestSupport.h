#pragma once

#include <memory>
#include <string>

#include "puppet/core/json/Json.h"

namespace puppet::test {

// Parses `text` from a heap buffer of exactly its size, so that any read past the end is caught
// by the address sanitizer.
inline std::unique_ptr<Json> parseText(const std::string& text) {
    std::unique_ptr<char[]> buffer(new char[text.size() ? text.size() : 1]);
    text.copy(buffer.get(), text.size());
    return std::unique_ptr<Json>(
        Json::parseFromBytes(buffer.get(), static_cast<int>(text.size()), 0));
}

}  // namespace puppet::test
