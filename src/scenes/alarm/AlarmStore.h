#pragma once

#include <string>

#include "engine/storage/SettingsStore.h"

namespace alarm_detail {

// The current saved settings, or a throwaway store before the app has set one.
stage::SettingsStore& store();

// "schedule_time_" + 3 -> "schedule_time_3".
inline std::string scheduleKey(const char* prefix, int slot) {
    return prefix + std::to_string(slot);
}

}  // namespace alarm_detail
