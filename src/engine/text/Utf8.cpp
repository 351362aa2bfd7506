/*
 * Decodes in one pass: the lead byte sets the sequence length and smallest legal value,
 * continuation bytes add six bits each, and the finished value is range-checked.
 */
#include "engine/text/Utf8.h"

namespace stage {

std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    // A code point takes at least one byte, so this never reallocates.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int extra;
        char32_t cp;
        char32_t min;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            extra = 1, cp = c & 0x1f, min = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2, cp = c & 0x0f, min = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra); ++j) {
            if (i + j >= n || (s[i + j] & 0xc0) != 0x80) break;
            // E3 81 82 goes 0x3, 0xC1, 0x3042.
            cp = (cp << 6) | (s[i + j] & 0x3f);
        }
        if (j <= static_cast<size_t>(extra)) {  // truncated: resume at the offending byte
            out.push_back(0xfffd);
            // E3 81 41 stops at j = 2, giving U+FFFD, then 'A'.
            i += j;
            continue;
        }
        i += j;
        // C0 80 decodes to 0, below min 0x80, so both bytes become one U+FFFD.
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) cp = 0xfffd;
        out.push_back(cp);
    }
    return out;
}

}  // namespace stage
