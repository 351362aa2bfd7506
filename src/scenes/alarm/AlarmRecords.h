#pragma once

#include <array>
#include <cstdint>
#include <string>

// The daily alarm and the ten schedule slots as the editor writes them, and the overview's two
// actions on them. Shared by the editor and overview screens and by kiraru-ctl.

struct AlarmRecord {
    int hour = 7;
    int min = 0;
    int voice = 1;
    int voiceIdx = 0;
    std::array<bool, 7> week{};  // 0 = Sunday
    int snoozCount = 1;
    int snoozInterval = 9;
};

struct ScheduleRecord {
    std::int64_t time = 0;  // 0: empty slot
    int voice = 1;
    int voiceIdx = 0;
    std::string txt;
    int snoozCount = 1;
    int snoozInterval = 9;
};

inline constexpr int kScheduleSlots = 10;

// The stored records with the readers' defaults of the scheduling (absent alarm keys read 0 or
// false; absent schedule keys as an emptied slot).
AlarmRecord readAlarmRecord();
ScheduleRecord readScheduleRecord(int slot);

// The editor's save, step by step: the record's keys, then the re-posting (alarm page: switched
// on; schedule page: the stored alarm_on), then the "set" sound.
void saveAlarmRecord(const AlarmRecord& record);
void saveScheduleRecord(int slot, const ScheduleRecord& record);
void saveAlarmFromEditor(const AlarmRecord& record);
void saveScheduleFromEditor(int slot, const ScheduleRecord& record);

// The overview's switch (the guard against a second tap within the same second included when
// `guarded`): toggles alarm_on through a re-posting. Returns whether it toggled.
bool tapAlarmSwitch(bool guarded);
// The overview's delete of slot 1..10: empties it and re-posts.
void deleteSchedule(int slot);
