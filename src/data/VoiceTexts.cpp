/*
 * Turns a tab-separated voice table into rows keyed by numeric id and keeps one parsed table per
 * asset root and folder. forCharacter reads and parses on first request, then serves the cached
 * object. Lookups by column name resolve the name to an index and go through column, which answers
 * an empty string for anything absent.
 */
#include "data/VoiceTexts.h"

#include <charconv>
#include <memory>

#include "engine/system/AssetFiles.h"
#include "engine/system/Log.h"

namespace kiraru {
namespace {

// Keeps empty fields so column positions hold: "7\t\tx" gives "7", "" and "x". The views point
// into the caller's buffer.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    for (size_t tab; (tab = line.find('\t', pos)) != std::string_view::npos; pos = tab + 1) {
        out.push_back(line.substr(pos, tab - pos));
    }
    out.push_back(line.substr(pos));
    return out;
}

std::map<std::string, std::unique_ptr<VoiceTexts>>& loaded() {
    static std::map<std::string, std::unique_ptr<VoiceTexts>> cache;
    return cache;
}

}  // namespace

VoiceTexts VoiceTexts::parse(std::string_view file) {
    VoiceTexts out;
    if (file.substr(0, 3) == "\xEF\xBB\xBF") file.remove_prefix(3);  // BOM from some editors
    size_t idColumn = SIZE_MAX;
    bool haveText = false;
    bool header = true;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < file.size()) {
        size_t end = file.find('\n', pos);
        if (end == std::string_view::npos) end = file.size();
        std::string_view line = file.substr(pos, end - pos);
        // For a last line without a newline this goes past the size, which ends the loop.
        pos = end + 1;
        // Counted before blank lines are skipped, so the logged number matches the file.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        std::vector<std::string_view> fields = splitTabs(line);
        if (header) {
            header = false;
            for (size_t i = 0; i < fields.size(); ++i) {
                out.columns_.emplace_back(fields[i]);
                if (fields[i] == "id") idColumn = i;
                if (fields[i] == "text") {
                    out.textColumn_ = i;
                    haveText = true;
                }
            }
            if (idColumn == SIZE_MAX || !haveText) {
                stage::logWarning("voice texts: header lacks an id or text column");
                return VoiceTexts{};
            }
            continue;
        }
        if (idColumn >= fields.size()) continue;
        int id = 0;
        std::string_view idText = fields[idColumn];
        auto [ptr, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        // from_chars stops at the first non-digit, so "12a" parses as 12; the pointer check
        // rejects it.
        if (ec != std::errc() || ptr != idText.data() + idText.size()) {
            stage::logDebug("voice texts: line %d has no numeric id; skipped", lineNo);
            continue;
        }
        // A repeated id replaces the earlier row. Fields are copied here because the views die
        // with the file buffer.
        std::vector<std::string>& row = out.rows_[id];
        row.assign(fields.begin(), fields.end());
    }
    return out;
}

const VoiceTexts& VoiceTexts::forCharacter(const std::string& charaDir) {
    static const VoiceTexts empty;
    if (charaDir.empty()) return empty;
    std::string cacheKey = stage::AssetFiles::root() + "|" + charaDir;
    auto& cache = loaded();
    auto it = cache.find(cacheKey);
    if (it == cache.end()) {
        // A missing file is cached as an empty table too, so it is not read again until
        // forgetLoaded.
        auto texts = std::make_unique<VoiceTexts>();
        if (auto file = stage::AssetFiles::read(charaDir + "sounds/voice_text.tsv")) {
            *texts = parse(*file);
        }
        it = cache.emplace(cacheKey, std::move(texts)).first;
    }
    return *it->second;
}

// Destroys the cached tables, so references obtained from forCharacter for a non-empty folder must
// not be used afterwards.
void VoiceTexts::forgetLoaded() {
    loaded().clear();
}

std::string VoiceTexts::column(int id, size_t index) const {
    auto it = rows_.find(id);
    if (it == rows_.end() || index >= it->second.size()) return {};
    return it->second[index];
}

std::string VoiceTexts::field(int id, std::string_view columnName) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i] == columnName) return column(id, i);
    }
    return {};
}

}  // namespace kiraru
