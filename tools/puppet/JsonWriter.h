#pragma once

#include <string>
#include <string_view>

namespace puppet::tool {

// Builds standard JSON text. Strings are written with the standard escapes; bytes that are not
// valid UTF-8 become U+FFFD (written as \ufffd), so the output is always valid JSON. Numbers use
// the shortest text that reads back to the same double; NaN and infinities, which JSON cannot
// express, are written as null.
class JsonWriter {
  public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    JsonWriter& string(std::string_view bytes);
    JsonWriter& number(double value);
    JsonWriter& integer(long long value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    const std::string& text() const { return out; }

    static void appendString(std::string& out, std::string_view bytes);
    static void appendNumber(std::string& out, double value);

  private:
    void separate();

    std::string out;
    bool needComma = false;
};

}  // namespace puppet::tool
