#pragma once
// The spoken line of each voice, read from the character's content file
// "sounds/voice_text.tsv": tab-separated, UTF-8, LF or CR LF line ends.
//
//   id<TAB>text[<TAB>more columns...]
//   1<TAB>おはよう…
//
// Line 1 names the columns; "id" and "text" are required, others (a kana
// "reading", say) are kept for whoever asks for them. Ids not in the file
// give an empty text.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kiraru {

class VoiceTexts {
  public:
    // Parses a whole file; a file without an "id" or "text" column yields no texts.
    static VoiceTexts parse(std::string_view file);

    // The texts of the character whose asset folder is charaDir
    // ("characters/kiraru/"), loaded once per asset root and folder. An empty
    // folder or a missing file gives no texts.
    static const VoiceTexts& forCharacter(const std::string& charaDir);
    static void forgetLoaded();

    std::string text(int id) const { return column(id, textColumn_); }
    // Any other column by name ("reading"), empty when absent.
    std::string field(int id, std::string_view columnName) const;
    size_t size() const { return rows_.size(); }
    int maxId() const { return rows_.empty() ? 0 : rows_.rbegin()->first; }

  private:
    std::string column(int id, size_t index) const;

    std::vector<std::string> columns_;
    size_t textColumn_ = 0;
    std::map<int, std::vector<std::string>> rows_;  // id -> fields in column order
};

}  // namespace kiraru
