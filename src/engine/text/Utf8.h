#pragma once
// UTF-8 to code points. Malformed sequences (stray continuation bytes, overlong forms,
// surrogates, values past U+10FFFF, truncation) each become U+FFFD, so any byte string lays out.

#include <cstdint>
#include <string_view>
#include <vector>

namespace stage {

std::vector<char32_t> decodeUtf8(std::string_view text);

}  // namespace stage
