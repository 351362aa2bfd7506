/*
 * Keeps the alarm and the schedule slots as separate keys in the settings store and carries out
 * the save, switch and delete actions on them. Each action writes its keys before calling
 * setAlermSchedule, because the notifications are planned from the store and not from a record
 * passed along. The stored page_type matters too: setAlermSchedule writes alarm_on only while it
 * is 0.
 */
#include "scenes/alarm/AlarmRecords.h"

#include "engine/audio/AudioOutput.h"
#include "engine/system/Clock.h"
#include "scenes/alarm/AlarmScene2.h"
#include "scenes/alarm/AlarmStore.h"

using alarm_detail::scheduleKey;
using alarm_detail::store;

namespace {
void playSet() {
    // Without a current audio output the sound is skipped and the action still completes.
    if (stage::AudioOutput* audio = stage::AudioOutput::current()) {
        audio->playEffect("se/set.mp3", false, 1.0f, 0.0f, 1.0f);
    }
}
std::string weekKey(int w) {
    return "alarm_is_week" + std::to_string(w);
}
}  // namespace

AlarmRecord readAlarmRecord() {
    auto& s = store();
    AlarmRecord r;
    r.hour = s.getInt("alarm_hour", 0);
    r.min = s.getInt("alarm_min", 0);
    // An absent voice reads as 0, which planNotifications replaces with 1.
    r.voice = s.getInt("alarm_voice", 0);
    r.voiceIdx = s.getInt("alarm_voice_idx", 0);
    for (int w = 0; w < 7; ++w) r.week[static_cast<std::size_t>(w)] = s.getBool(weekKey(w), false);
    r.snoozCount = s.getInt("alarm_snooz_count", 0);
    r.snoozInterval = s.getInt("alarm_snooz_interval", 0);
    return r;
}

ScheduleRecord readScheduleRecord(int slot) {
    auto& s = store();
    ScheduleRecord r;
    r.time = s.getInt(scheduleKey("schedule_time_", slot), 0);
    r.voice = s.getInt(scheduleKey("schedule_voice_", slot), 1);
    r.voiceIdx = s.getInt(scheduleKey("schedule_voice_idx_", slot), 0);
    r.txt = s.getString(scheduleKey("schedule_txt_", slot), "");
    r.snoozCount = s.getInt(scheduleKey("schedule_snooz_count_", slot), 1);
    r.snoozInterval = s.getInt(scheduleKey("schedule_snooz_interval_", slot), 9);
    return r;
}

void saveAlarmRecord(const AlarmRecord& r) {
    auto& s = store();
    // One commit for the whole record: a crash or a full disk never leaves half of it written.
    stage::SettingsStore::Batch batch(s);
    s.setInt("alarm_hour", r.hour);
    s.setInt("alarm_min", r.min);
    s.setInt("alarm_voice", r.voice);
    s.setInt("alarm_voice_idx", r.voiceIdx);
    for (int w = 0; w < 7; ++w) s.setBool(weekKey(w), r.week[static_cast<std::size_t>(w)]);
    s.setInt("alarm_snooz_count", r.snoozCount);
    s.setInt("alarm_snooz_interval", r.snoozInterval);
}

void saveScheduleRecord(int slot, const ScheduleRecord& r) {
    auto& s = store();
    stage::SettingsStore::Batch batch(s);  // one commit for the whole record
    s.setInt(scheduleKey("schedule_time_", slot), static_cast<int>(r.time));
    s.setInt(scheduleKey("schedule_voice_", slot), r.voice);
    s.setInt(scheduleKey("schedule_voice_idx_", slot), r.voiceIdx);
    s.setString(scheduleKey("schedule_txt_", slot), r.txt);
    s.setInt(scheduleKey("schedule_snooz_count_", slot), r.snoozCount);
    s.setInt(scheduleKey("schedule_snooz_interval_", slot), r.snoozInterval);
}

void saveAlarmFromEditor(const AlarmRecord& record) {
    saveAlarmRecord(record);
    // The true is stored as alarm_on only if page_type is already 0, which the caller has to see
    // to.
    AlarmScene2::setAlermSchedule(true);
    playSet();
}

void saveScheduleFromEditor(int slot, const ScheduleRecord& record) {
    saveScheduleRecord(slot, record);
    // Passing the stored alarm_on back leaves the daily alarm as it was, whatever page_type holds.
    AlarmScene2::setAlermSchedule(store().getBool("alarm_on", false));
    playSet();
}

bool tapAlarmSwitch(bool guarded) {
    auto& s = store();
    const std::int64_t now = stage::Clock::shared().now();
    // With a stamp of 100, a tap at 100 is refused without sound or change, and one at 101 goes
    // through.
    if (guarded && now <= s.getInt("alarm_on_off_time", 0)) return false;
    // Must precede the re-posting, or the toggled value might not be stored.
    s.setInt("page_type", 0);
    playSet();
    AlarmScene2::setAlermSchedule(!s.getBool("alarm_on", false));
    // The clock is read again so that the guard counts from the end of the re-posting. Unguarded
    // taps leave a stamp as well.
    s.setInt("alarm_on_off_time", static_cast<int>(stage::Clock::shared().now()));
    return true;
}

void deleteSchedule(int slot) {
    // A default record has time 0, which planNotifications skips, so the re-posting below drops
    // the slot's notifications.
    saveScheduleRecord(slot, ScheduleRecord{});
    // Any value but 0 keeps setAlermSchedule from writing alarm_on during a delete.
    store().setInt("page_type", 1);
    AlarmScene2::setAlermSchedule(store().getBool("alarm_on", false));
}
