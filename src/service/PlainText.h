#pragma once
// Text for notification bodies. Many notification servers read the body as a small markup
// language (bold, links, images); a schedule message the user typed must show as typed, so
// when the server reads markup the text is escaped first.

#include <string>
#include <string_view>

namespace service {

// & < > ' " as character entities; everything else unchanged.
std::string escapeMarkup(std::string_view text);

// Bytes that are not valid UTF-8 become U+FFFD, so that D-Bus (which refuses invalid strings)
// still carries the rest of the message. Control characters other than tab and newline are
// dropped.
std::string sanitizeUtf8(std::string_view text);

}  // namespace service
