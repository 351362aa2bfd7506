#pragma once
// Where a line of text may wrap. Words in Latin script break at spaces; Japanese and Chinese
// text has no spaces, so a break may fall between any two of its characters, except before
// closing brackets, small kana, the long-vowel mark and sentence punctuation, and after
// opening brackets (the usual kinsoku rules).

namespace stage {

// Space and tab. The ideographic space is a wide character: Japanese labels use it to line
// text up, so it keeps its width and breaks like a kana.
bool isBreakingSpace(char32_t c);
bool isWideScript(char32_t c);  // kana, CJK ideographs, full-width forms, CJK punctuation
// May a line end between `before` and `after`?
bool canBreakBetween(char32_t before, char32_t after);

}  // namespace stage
