/*
 * Builds JSON text by appending to one string, with a single flag deciding where commas go. Keys,
 * values and opening brackets first pass through separate(), which writes the pending comma; a key
 * or an opening bracket then clears the flag, and a closing bracket sets it again. Nesting is not
 * tracked, so the caller must balance begin and end calls and write a key before each value in an
 * object. The string and number formatters work on any target string and leave the flag alone.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>

namespace puppet::tool {

namespace {

// Length of the valid UTF-8 sequence at s[0..n), or 0 when it is not one (overlong forms,
// surrogates and code points above U+10FFFF included).
size_t utf8Length(const unsigned char* s, size_t n) {
    // Needs n of at least 1, since the lead byte is read before any length check.
    unsigned char c = s[0];
    size_t len;
    // These bounds apply to the second byte only, where the special lead bytes narrow the range.
    // E0 9F BF would decode to U+07FF, which fits in two bytes, and is refused because 9F is below
    // A0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c == 0xE0)
        len = 3, lo = 0xA0;
    else if (c == 0xED)
        len = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF)
        len = 3;
    else if (c == 0xF0)
        len = 4, lo = 0x90;
    else if (c == 0xF4)
        len = 4, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3)
        len = 4;
    else
        return 0;
    // A sequence cut off by the end of the input stops here, before s[1] is read.
    if (n < len) return 0;
    if (s[1] < lo || s[1] > hi) return 0;
    for (size_t i = 2; i < len; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) return 0;
    }
    return len;
}

}  // namespace

void JsonWriter::appendString(std::string& out, std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        if (c >= 0x80) {
            size_t len = utf8Length(s + i, n - i);
            if (len == 0) {
                // Only one byte is skipped, so decoding resumes at the next one. A string ending
                // in the truncated pair E2 82 yields two replacements.
                out += "\\ufffd";
                ++i;
            } else {
                out.append(reinterpret_cast<const char*>(s + i), len);
                i += len;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

void JsonWriter::appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    // The longest shortest-form double takes 24 characters, so the buffer cannot run out. to_chars
    // writes no terminator, hence the append up to result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

// In an array, the first number finds the flag clear and sets it, the second finds it set and
// writes the comma, giving [1,2].
void JsonWriter::separate() {
    if (needComma) out += ',';
    needComma = true;
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out += '{';
    needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out += '}';
    // The closed object is itself a finished value, so the next sibling needs a comma even when
    // the object was empty.
    needComma = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out += '[';
    needComma = false;
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out += ']';
    needComma = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    appendString(out, name);
    out += ':';
    // The value that follows the colon must not be preceded by a comma; writing it sets the flag
    // for the next key.
    needComma = false;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view bytes) {
    separate();
    appendString(out, bytes);
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    separate();
    appendNumber(out, value);
    return *this;
}

JsonWriter& JsonWriter::integer(long long value) {
    separate();
    out += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    separate();
    out += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out += "null";
    return *this;
}

}  // namespace puppet::tool
