#pragma once
// Finds the font file for a font name as the screens write it ("fonts/JKG-M_3.ttf").
//
// In order: a real file at that path under the asset root; else the font table (content
// "fonts/fonts.tsv": name, a tab, a fontconfig pattern such as "MotoyaLMaru" or
// "M PLUS 1:style=Medium"), matched through fontconfig with lang=ja; else fontconfig's best
// Japanese sans-serif. So a name whose file is not shipped still draws, and draws Japanese.
// Results are cached per name.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace stage {

struct FontFile {
    std::string path;
    int faceIndex = 0;  // for collections (.ttc)
    bool operator==(const FontFile&) const = default;
};

class FontTable {
  public:
    // Lines "name<TAB>pattern"; blank lines and lines starting with '#' are skipped, as are
    // lines without a tab.
    static FontTable parse(std::string_view text);
    // A missing or unreadable file gives an empty table.
    static FontTable load(const std::string& path);

    const std::string* patternFor(std::string_view name) const;
    size_t size() const { return patterns_.size(); }

  private:
    std::unordered_map<std::string, std::string> patterns_;
};

class FontResolver {
  public:
    FontResolver(std::string assetRoot, FontTable table);

    // Empty path only when fontconfig knows no font at all.
    FontFile resolve(std::string_view name);
    // The font used for characters the named font lacks (Japanese sans-serif).
    FontFile fallback();

    // fontconfig's best match for a pattern, preferring fonts that cover Japanese.
    static std::optional<FontFile> matchPattern(const std::string& pattern);

  private:
    std::string assetRoot_;
    FontTable table_;
    std::unordered_map<std::string, FontFile> cache_;
    std::optional<FontFile> fallback_;
};

}  // namespace stage
