#pragma once

#include "puppet/core/type/RtString.h"

namespace puppet {

class UtString {
  public:
    // printf into a new string (temporary memory).
    static RtString toString(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static bool startsWith(const char* text, const char* prefix);
    // Reads [-]digits[.digits] from text[position..length) without an exponent; *end receives
    // the position after the number, or -1 (value 0) when nothing was consumed.
    static float strToFloat(const char* text, int length, int position, int* end);
};

}  // namespace puppet
