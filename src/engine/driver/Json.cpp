/*
 * Builds JSON text piece by piece in one string. needComma_ carries the state between calls: it is
 * false after an opening bracket or a key and true after a value or a closing bracket, and
 * separate reads it to put commas between neighbours. Callers must nest their calls properly, as
 * nothing here checks that brackets match or that a key gets a value.
 */
#include "engine/driver/Json.h"

#include <cmath>
#include <cstdio>

namespace stage::driver {

std::string JsonOut::quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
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
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);  // UTF-8 passes through
                }
        }
    }
    return out + "\"";
}

void JsonOut::separate() {
    if (needComma_) out_ += ',';
}

JsonOut& JsonOut::beginObject() {
    separate();
    out_ += '{';
    needComma_ = false;
    return *this;
}

JsonOut& JsonOut::endObject() {
    out_ += '}';
    needComma_ = true;
    return *this;
}

JsonOut& JsonOut::beginArray(std::string_view k) {
    // An empty name means the array has no key, as for an array inside another array.
    if (!k.empty()) key(k);
    separate();
    out_ += '[';
    needComma_ = false;
    return *this;
}

JsonOut& JsonOut::endArray() {
    out_ += ']';
    needComma_ = true;
    return *this;
}

JsonOut& JsonOut::key(std::string_view k) {
    separate();
    out_ += quote(k);
    out_ += ':';
    needComma_ = false;
    return *this;
}

JsonOut& JsonOut::value(std::string_view s) {
    separate();
    out_ += quote(s);
    needComma_ = true;
    return *this;
}

JsonOut& JsonOut::value(double d) {
    separate();
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(d)) {
        out_ += "null";
    } else {
        char buf[32];
        // Six significant digits: 0.12345678 becomes 0.123457 and 1234567 becomes 1.23457e+06.
        std::snprintf(buf, sizeof buf, "%.6g", d);
        out_ += buf;
    }
    needComma_ = true;
    return *this;
}

JsonOut& JsonOut::value(int64_t i) {
    separate();
    out_ += std::to_string(i);
    needComma_ = true;
    return *this;
}

JsonOut& JsonOut::value(bool b) {
    separate();
    out_ += b ? "true" : "false";
    needComma_ = true;
    return *this;
}

}  // namespace stage::driver
