/*
 * Prepares message text in one pass over its bytes, either as markup entities or as valid UTF-8
 * without most control characters.
 */
#include "service/PlainText.h"

#include "base/json/JsonOut.h"

namespace service {

// Must run once per text: "a<b" gives "a&lt;b", and a second pass would turn that into
// "a&amp;lt;b".
std::string escapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string sanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = kiraru::json::utf8SequenceLength(
            reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i);
        // Only one byte is skipped, so decoding resumes at the next: "a", 0xFF, "b" keeps both
        // letters around one replacement character.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        const char c = text[i];
        if (n == 1 &&
            ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == 0x7F)) {
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace service
