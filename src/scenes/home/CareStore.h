#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/storage/SettingsStore.h"

// Saved-settings access shared by the care rules: the current store (or a throwaway one before
// the app has set it, so an early call is quiet), and times kept as 32-bit integers.
namespace care_detail {

stage::SettingsStore& store();

inline std::int32_t clampToInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

inline std::string slotKey(const char* prefix, int slot) {
    return prefix + std::to_string(slot);
}

}  // namespace care_detail
