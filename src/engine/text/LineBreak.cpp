#include "engine/text/LineBreak.h"

#include <algorithm>
#include <iterator>

namespace stage {

namespace {

// Characters that must not start a line.
constexpr char32_t kNoLineStart[] = {
    U'!',  U')',  U',',  U'.',  U':',  U';',  U'?',  U']',  U'}',  U'、', U'。', U'〉',
    U'》', U'」', U'』', U'】', U'〕', U'〗', U'〙', U'〟', U'ー', U'ぁ', U'ぃ', U'ぅ',
    U'ぇ', U'ぉ', U'っ', U'ゃ', U'ゅ', U'ょ', U'ゎ', U'ゕ', U'ゖ', U'ァ', U'ィ', U'ゥ',
    U'ェ', U'ォ', U'ッ', U'ャ', U'ュ', U'ョ', U'ヮ', U'ヵ', U'ヶ', U'・', U'…',  U'‥',
    U'！', U'）', U'，', U'．', U'：', U'；', U'？', U'］', U'｝', U'～', U'〜'};
// Characters that must not end a line.
constexpr char32_t kNoLineEnd[] = {U'(',  U'[',  U'{',  U'「', U'『', U'（', U'［', U'｛',
                                   U'〈', U'《', U'【', U'〔', U'〖', U'〘', U'〝'};

bool contains(const char32_t* begin, const char32_t* end, char32_t c) {
    return std::find(begin, end, c) != end;
}

}  // namespace

bool isBreakingSpace(char32_t c) {
    return c == U' ' || c == U'\t';
}

bool isWideScript(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) ||    // CJK radicals, punctuation, kana, ideographs
           (c >= 0xF900 && c <= 0xFAFF) ||    // compatibility ideographs
           (c >= 0xFF00 && c <= 0xFFEF) ||    // full-width and half-width forms
           (c >= 0x20000 && c <= 0x3FFFF) ||  // supplementary ideographs
           c == 0x2026 || c == 0x2025;        // ellipses, used as Japanese punctuation
}

bool canBreakBetween(char32_t before, char32_t after) {
    if (isBreakingSpace(after)) return false;  // spaces hang at the end of the line
    if (contains(std::begin(kNoLineStart), std::end(kNoLineStart), after)) return false;
    if (contains(std::begin(kNoLineEnd), std::end(kNoLineEnd), before)) return false;
    if (isBreakingSpace(before)) return true;
    return isWideScript(before) || isWideScript(after);
}

}  // namespace stage
