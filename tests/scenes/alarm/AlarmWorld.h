/*
 * Sets up the alarm page for a test and reads back what it posted. It adds a recording host to the
 * in-memory store and pinned clock of SceneWorld; alarm and schedule write the settings keys, and
 * fires and messages turn the recorded posts into plain lists.
 */
#pragma once

#include <string>
#include <vector>

#include "../SceneTestSupport.h"
#include "app/bridge/HostActivity.h"
#include "app/bridge/RecordingHost.h"
#include "data/VoiceManager.h"
#include "engine/system/AssetFiles.h"
#include "scenes/alarm/AlarmScene2.h"

// A world with a recording host and the build's voice texts.
struct AlarmWorld : SceneWorld {
    RecordingHost host;
    AlarmWorld() {
        setHostActivity(&host);
        stage::AssetFiles::setRoot(KIRARU_ASSET_DIR);
    }
    // The global pointer is cleared while host still exists, since members are destroyed after
    // this body.
    ~AlarmWorld() { setHostActivity(nullptr); }

    void alarm(int hour, int min, std::initializer_list<int> days, int count, int interval,
               int voice = 3) {
        set("alarm_hour", hour);
        set("alarm_min", min);
        // Only switches days on; a second call in the same world adds to the days of the first.
        for (int d : days) setB("alarm_is_week" + std::to_string(d), true);
        set("alarm_snooz_count", count);
        set("alarm_snooz_interval", interval);
        set("alarm_voice", voice);
        setB("alarm_on", true);
    }
    // t is in absolute seconds and is stored as an int, which holds values up to 2147483647.
    void schedule(int slot, std::int64_t t, int count = 1, int interval = 9,
                  const std::string& txt = "", int voice = 2) {
        const std::string n = std::to_string(slot);
        set("schedule_time_" + n, static_cast<int>(t));
        set("schedule_snooz_count_" + n, count);
        set("schedule_snooz_interval_" + n, interval);
        setS("schedule_txt_" + n, txt);
        set("schedule_voice_" + n, voice);
    }
    // Absolute fire times of what the host holds, in posting order; checks ids and delays.
    std::vector<std::int64_t> fires() {
        std::vector<std::int64_t> out;
        int id = 0;
        for (const auto& s : host.posted) {
            // Ids must run 1, 2, 3 without gaps, in posting order.
            EXPECT_EQ(s.id, ++id);
            // Delays count from the moment of posting, so the clock must not be moved between
            // posting and this call.
            out.push_back(now() + s.delay);
        }
        return out;
    }
    // Same order as fires, so equal indices describe the same post.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& s : host.posted) out.push_back(s.message);
        return out;
    }
};
