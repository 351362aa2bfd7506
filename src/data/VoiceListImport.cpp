/*
 * Turns comma-separated text into integer settings. The first line names the columns, and each
 * later line supplies one voice whose id becomes part of its keys. Numbers go through
 * voiceFieldValue, which clamps instead of overflowing.
 */
#include "data/VoiceListImport.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "data/VoiceManager.h"
#include "engine/storage/SettingsStore.h"

namespace kiraru {

int32_t voiceFieldValue(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
    int64_t v = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        v = v * 10 + (field[i] - '0');
        // Stops long before int64_t could overflow. The extra 1 lets 2147483648 through, so that
        // -2147483648 stays exact; 99999999999 stops after ten digits and is clamped to
        // 2147483647.
        if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int importVoiceList(stage::SettingsStore& store, std::string_view name, std::string_view file) {
    // One commit for the whole list: a first import writes several hundred keys.
    stage::SettingsStore::Batch batch(store);
    const std::vector<std::string> lines = VoiceManager::split(file, "\n");
    // split gives at least one piece even for empty text, so front() is valid.
    const std::vector<std::string> header = VoiceManager::split(lines.front(), ",");
    int count = 0;
    std::string key;
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = VoiceManager::split(lines[l], ",");
        // Skips blank lines, such as the piece after a final newline.
        if (fields.size() < 2) continue;
        std::string idText;
        const size_t named = std::min(fields.size(), header.size());  // unnamed fields ignored
        for (size_t f = 0; f < named; ++f) {
            // The id column must come before the others, since their keys use idText as read so
            // far: id 7 and column type give name_7_mst_voice_type.
            if (header[f] == "id") {
                idText = fields[f];
                continue;
            }
            key.assign(name).append("_").append(idText).append("_mst_voice_").append(header[f]);
            store.setInt(key, voiceFieldValue(fields[f]));
        }
        ++count;
    }
    // Stores the number of lines, not the highest id; VoiceManager walks ids 1 to this count.
    store.setInt(std::string(name) + "_last_voice_id", count);
    store.setBool("csv_finish", true);
    return count;
}

}  // namespace kiraru
