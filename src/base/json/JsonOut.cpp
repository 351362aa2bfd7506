/*
 * Writes JSON by appending to one string, with a single flag, needComma_, deciding where commas
 * go. Values, keys and opening brackets call separate() first; openers and key() then clear the
 * flag, closers set it. Nesting is not checked: the caller must pair begin and end calls and put a
 * key before each object value.
 */
#include "base/json/JsonOut.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kiraru::json {

// Returns the length, 1 to 4, of the valid UTF-8 sequence at s, or 0 if it is malformed or cut
// short. Needs n >= 1, since s[0] is read unchecked. Stray continuation bytes and the leads C0, C1
// and F5 to FF give 0.
size_t utf8SequenceLength(const unsigned char* s, size_t n) {
    const unsigned char c = s[0];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c == 0xE0)
        len = 3, lo = 0xA0;  // below: overlong
    else if (c == 0xED)
        len = 3, hi = 0x9F;  // above: surrogates
    else if (c >= 0xE1 && c <= 0xEF)
        len = 3;
    else if (c == 0xF0)
        len = 4, lo = 0x90;  // below: overlong
    else if (c == 0xF4)
        len = 4, hi = 0x8F;  // above: past U+10FFFF
    else if (c >= 0xF1 && c <= 0xF3)
        len = 4;
    else
        return 0;
    // Must come before s[1] is read: E3 81 with n = 2 needs three bytes and gives 0.
    if (n < len) return 0;
    if (s[1] < lo || s[1] > hi) return 0;
    for (size_t i = 2; i < len; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) return 0;
    }
    return len;
}

void Writer::appendString(std::string& out, std::string_view bytes, const StringRules& rules) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c >= 0x80) {
            // Keep copies high bytes one by one without checking them, so malformed input passes
            // through unchanged.
            const size_t len =
                rules.badUtf8 == BadUtf8::Keep ? 1 : utf8SequenceLength(s + i, n - i);
            if (len == 0) {
                out += rules.badUtf8 == BadUtf8::Escape ? "\\ufffd" : "\xEF\xBF\xBD";
                // Only one byte is skipped, so decoding can resume at the next valid lead. A
                // cut-off E3 81 at the end therefore yields two replacement characters.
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
                if ((c < 0x20 && rules.escapeControls) || (c == 0x7F && rules.escapeDel)) {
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

void Writer::appendNumber(std::string& out, double value, int digits) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[40];
    if (digits > 0) {
        // 17 significant digits are enough to restore any double, and the longest such text is 24
        // characters, well within the buffer.
        const int len =
            std::snprintf(buffer, sizeof buffer, "%.*g", digits > 17 ? 17 : digits, value);
        out.append(buffer, static_cast<size_t>(len));
    } else {
        // Gives the shortest text that reads back as the same double, so 0.1 stays 0.1.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr);
    }
}

// Key a, integer 1, key b in a new object gives {"a":1,"b": because only the second key finds the
// flag set.
void Writer::separate() {
    if (needComma_) out_ += ',';
    needComma_ = true;
}

Writer& Writer::beginObject() {
    separate();
    out_ += '{';
    needComma_ = false;
    return *this;
}

Writer& Writer::endObject() {
    out_ += '}';
    // Set even after an empty object, where the flag is still false, so a following sibling gets
    // its comma: [{},1].
    needComma_ = true;
    return *this;
}

Writer& Writer::beginArray() {
    separate();
    out_ += '[';
    needComma_ = false;
    return *this;
}

Writer& Writer::endArray() {
    out_ += ']';
    needComma_ = true;
    return *this;
}

Writer& Writer::key(std::string_view name) {
    separate();
    appendString(out_, name, options_.strings);
    out_ += ':';
    // The value belongs right after the colon, so its separate() must not add a comma.
    needComma_ = false;
    return *this;
}

Writer& Writer::string(std::string_view bytes) {
    separate();
    appendString(out_, bytes, options_.strings);
    return *this;
}

Writer& Writer::number(double value) {
    separate();
    appendNumber(out_, value, options_.digits);
    return *this;
}

Writer& Writer::integer(long long value) {
    separate();
    out_ += std::to_string(value);
    return *this;
}

Writer& Writer::unsignedInteger(unsigned long long value) {
    separate();
    out_ += std::to_string(value);
    return *this;
}

Writer& Writer::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    return *this;
}

Writer& Writer::null() {
    separate();
    out_ += "null";
    return *this;
}

}  // namespace kiraru::json
