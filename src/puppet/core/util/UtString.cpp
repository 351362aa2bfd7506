/*
 * Formats text into growing buffers and does small parsing jobs on C strings and character ranges.
 */
#include "puppet/core/util/UtString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "puppet/core/memory/UtMemory.h"

namespace puppet {

RtString UtString::toString(const char* format, ...) {
    size_t size = 256;
    for (;;) {
        auto* buffer = static_cast<char*>(UtMemory::malloc_exe(nullptr, size));
        if (!buffer) return RtString();
        va_list args;
        // The argument list is started again for each attempt, because vsnprintf leaves it
        // unusable for a second pass.
        va_start(args, format);
        int n = std::vsnprintf(buffer, size, format, args);
        va_end(args);
        // vsnprintf returns the length the full text needs, so a result of 256 or more means the
        // first buffer cut it. On success the buffer is passed on with ADOPT instead of being
        // freed here.
        if (n >= 0 && static_cast<size_t>(n) < size) return RtString(buffer, n, RtString::ADOPT);
        UtMemory::free_exe(buffer);
        if (n < 0 || size > (size_t(1) << 28)) return RtString();
        size *= 2;
    }
}

bool UtString::startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

float UtString::strToFloat(const char* text, int length, int position, int* end) {
    int i = position;
    bool negative = false;
    if (i < length && text[i] == '-') {
        negative = true;
        ++i;
    }
    float value = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9')
        value = value * 10 + float(text[i++] - '0');
    if (i < length && text[i] == '.') {
        ++i;
        // Each further digit weighs a tenth of the one before: "2.75" builds 2, then 2.7, then
        // 2.75, within float rounding.
        float weight = 0.1f;
        while (i < length && text[i] >= '0' && text[i] <= '9') {
            value += weight * float(text[i++] - '0');
            weight *= 0.1f;
        }
    }
    if (i == position) {
        *end = -1;
        return 0;
    }
    *end = i;
    return negative ? -value : value;
}

}  // namespace puppet
