/*
 * Maps a font name to a font file and face index, and keeps each answer so that the search runs
 * once per name. FontTable turns tab-separated text into a map from names to patterns, which
 * resolve() consults and matchPattern() hands to fontconfig. Inside resolve() an empty path means
 * "not found yet" and leads on to fallback().
 */
#include "engine/text/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/system/Log.h"

namespace stage {

FontTable FontTable::parse(std::string_view text) {
    FontTable table;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        // Accepts CRLF line ends, whose '\r' would otherwise become part of the pattern.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 >= line.size()) continue;
        // A repeated name keeps its last pattern, and any further tabs stay in the pattern.
        table.patterns_[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return table;
}

FontTable FontTable::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

const std::string* FontTable::patternFor(std::string_view name) const {
    auto it = patterns_.find(std::string(name));
    return it == patterns_.end() ? nullptr : &it->second;
}

FontResolver::FontResolver(std::string assetRoot, FontTable table)
    : assetRoot_(std::move(assetRoot)), table_(std::move(table)) {}

std::optional<FontFile> FontResolver::matchPattern(const std::string& pattern) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return std::nullopt;
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    // FcFontMatch() needs the configuration's rules and then the defaults applied to the pattern
    // first, in this order.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return std::nullopt;
    std::optional<FontFile> found;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The string belongs to match, so it is copied before match is destroyed.
        found = FontFile{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
    return found;
}

FontFile FontResolver::fallback() {
    // An empty result is stored too, so a system without fonts is searched and warned about once.
    if (!fallback_) {
        fallback_ = matchPattern("sans-serif").value_or(FontFile{});
        if (fallback_->path.empty()) logWarning("text: fontconfig knows no fonts");
    }
    return *fallback_;
}

FontFile FontResolver::resolve(std::string_view name) {
    auto cached = cache_.find(std::string(name));
    if (cached != cache_.end()) return cached->second;

    FontFile file;
    std::error_code ec;
    // Names stay inside the asset tree: no "..", no absolute paths.
    const bool safeName =
        !name.empty() && name[0] != '/' && name.find("..") == std::string_view::npos;
    const std::filesystem::path shipped = std::filesystem::path(assetRoot_) / std::string(name);
    if (safeName && !assetRoot_.empty() && std::filesystem::is_regular_file(shipped, ec)) {
        file = {shipped.string(), 0};
    } else if (const std::string* pattern = table_.patternFor(name)) {
        file = matchPattern(*pattern).value_or(FontFile{});
    }
    if (file.path.empty()) {
        if (!name.empty() && !table_.patternFor(name)) {
            logDebug("text: font \"%.*s\" is neither shipped nor in the font table",
                     static_cast<int>(name.size()), name.data());
        }
        file = fallback();
    }
    // A name that ended at the fallback is cached as well, so its debug line is not repeated.
    cache_.emplace(std::string(name), file);
    return file;
}

}  // namespace stage
