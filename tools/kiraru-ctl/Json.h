#pragma once
// JSON output for kiraru-ctl commands: the shared writer, with string rules for text that ends
// up on a terminal: bytes that are not UTF-8 become U+FFFD itself (not its escape), and DEL is
// escaped like the other control bytes.

#include <string>
#include <string_view>

#include "base/json/JsonOut.h"

namespace ctl {

inline constexpr kiraru::json::StringRules kJsonRules{kiraru::json::BadUtf8::Replace, true, true};

// `text` as a JSON string literal, quotes included.
inline std::string jsonString(std::string_view text) {
    return kiraru::json::quoted(text, kJsonRules);
}

class JsonWriter : public kiraru::json::Writer {
  public:
    JsonWriter() : Writer(Options{kJsonRules, 0}) {}
};

}  // namespace ctl
