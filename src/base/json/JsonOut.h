#pragma once
// Writing JSON text: string literals with their escapes, numbers, and a streaming writer that
// places the commas. Standard library only.
//
// Strings: `"` and `\` get a backslash; \b \f \n \r \t their short escapes; other bytes below
// 0x20 become \u00XX (lowercase hex). Valid UTF-8 passes through as it is. A byte that does not
// start a valid UTF-8 sequence (stray continuation, truncated or overlong form, surrogate, past
// U+10FFFF) becomes U+FFFD, one for each such byte, written as the escape \ufffd, so the text is
// always valid JSON whatever the input. StringRules changes those last choices for the callers
// that need it.
//
// Numbers: NaN and infinities, which JSON cannot express, are written as null; finite values as
// the shortest text that reads back to the same double, or with a fixed count of significant
// digits (printf "%.<n>g") when one is asked for.

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace kiraru::json {

enum class BadUtf8 {
    Escape,   // \ufffd
    Replace,  // the UTF-8 bytes of U+FFFD
    Keep,     // the bytes as they are (for readers that take the text back byte for byte)
};

struct StringRules {
    BadUtf8 badUtf8 = BadUtf8::Escape;
    // false: control bytes without a short escape stay raw, for readers that take no \u escapes.
    bool escapeControls = true;
    // true: 0x7F (DEL) is written \u007f too, keeping terminal output printable.
    bool escapeDel = false;
};

// Length of the valid UTF-8 sequence starting at s[0] of the n bytes there (n >= 1), or 0 when
// those bytes do not start one.
size_t utf8SequenceLength(const unsigned char* s, size_t n);

class Writer {
  public:
    struct Options {
        StringRules strings;
        int digits = 0;  // significant digits of number(); 0 = shortest exact text
    };

    Writer() = default;
    explicit Writer(const Options& options) : options_(options) {}

    Writer& beginObject();
    Writer& beginObject(std::string_view name) { return key(name).beginObject(); }
    Writer& endObject();
    Writer& beginArray();
    Writer& beginArray(std::string_view name) { return key(name).beginArray(); }
    Writer& endArray();
    Writer& key(std::string_view name);  // inside an object, before each value

    Writer& string(std::string_view bytes);
    Writer& number(double value);
    Writer& integer(long long value);
    Writer& unsignedInteger(unsigned long long value);
    Writer& boolean(bool value);
    Writer& null();

    // value(v) picks the call above by the type of v.
    Writer& value(std::string_view bytes) { return string(bytes); }
    Writer& value(const char* bytes) { return string(bytes); }
    Writer& value(const std::string& bytes) { return string(bytes); }
    Writer& value(double v) { return number(v); }
    Writer& value(bool v) { return boolean(v); }
    template <std::integral T>
    requires(!std::same_as<T, bool>) Writer& value(T v) {
        if constexpr (std::is_signed_v<T>)
            return integer(v);
        else
            return unsignedInteger(v);
    }

    // key(name).value(v) in one call.
    template <typename T>
    Writer& field(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    // The text so far (two names, one result: callers read whichever says it best).
    const std::string& text() const { return out_; }
    const std::string& str() const { return out_; }

    // The same rules on a caller's own buffer.
    static void appendString(std::string& out, std::string_view bytes,
                             const StringRules& rules = {});
    static void appendNumber(std::string& out, double value, int digits = 0);

  private:
    void separate();

    Options options_;
    std::string out_;
    bool needComma_ = false;
};

// `bytes` as a JSON string literal, quotes included.
inline std::string quoted(std::string_view bytes, const StringRules& rules = {}) {
    std::string out;
    out.reserve(bytes.size() + 2);
    Writer::appendString(out, bytes, rules);
    return out;
}

}  // namespace kiraru::json
