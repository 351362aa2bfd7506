#pragma once
// The voice list import behind VoiceManager::csvImport(), on a given store and
// file text, so that it can be driven without an asset tree (tests, fuzzing).

#include <cstdint>
#include <string_view>

namespace stage {
class SettingsStore;
}

namespace kiraru {

// Writes name + "_" + id + "_mst_voice_" + column for every field of every
// voice line, then name + "_last_voice_id" and csv_finish; returns the count.
int importVoiceList(stage::SettingsStore& store, std::string_view name, std::string_view file);

// A voice-list field as an integer: its leading decimal digits (after blanks
// and a sign); text without digits is 0; values past 32 bits are clamped.
int32_t voiceFieldValue(std::string_view field);

}  // namespace kiraru
