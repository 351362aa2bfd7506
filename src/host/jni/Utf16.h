#pragma once
// UTF-8 <-> UTF-16 for strings crossing into Java. JNI's NewStringUTF takes "modified UTF-8",
// in which a character outside the BMP (an emoji) is a surrogate pair of 3-byte sequences, not
// the 4-byte sequence ordinary UTF-8 uses; going through UTF-16 (NewString, GetStringChars)
// sidesteps that difference.

#include <string>
#include <string_view>

namespace host::jni {

// Malformed input (a stray continuation byte, a truncated or overlong sequence, an encoded
// surrogate, a value above U+10FFFF) becomes U+FFFD per bad sequence; nothing is dropped silently.
std::u16string utf8ToUtf16(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace host::jni
