// tick, reschedule, notifications, alarm show|set|off, schedule add|list|remove: the alarm and
// schedule records, their re-posting and the notification spool of the desktop host.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <optional>

#include "Args.h"
#include "Context.h"
#include "HostSession.h"
#include "Json.h"
#include "data/VoiceManager.h"
#include "engine/system/Clock.h"
#include "scenes/alarm/AlarmRecords.h"
#include "scenes/alarm/AlarmScene2.h"

namespace ctl {
namespace {

// The index is the weekday number: parseDays turns a matching name into a position in
// AlarmRecord::week, and writeAlarm prints the same positions. Reordering the names would change
// which stored days they select.
constexpr const char* kDayNames[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
// Counted in code points by utf8Length, not in bytes, so twenty three-byte characters (60 bytes)
// still fit. The usage message in scheduleAdd spells the number out and has to change with it.
constexpr int kMaxMessageChars = 20;  // the editor's message box

// Needs a session whose ok() is true, since rows() goes straight to the host. rows() has already
// printed its own message on failure, so only the exit code is passed on here. An empty spool
// prints as an empty array.
int printSpool(Context& ctx, HostSession& session) {
    const auto rows = session.rows();
    if (!rows) return kFailure;
    JsonWriter json;
    json.beginArray();
    for (const host::SpooledNotification& n : *rows) {
        json.beginObject()
            .field("id", n.id)
            .field("fire_at", n.fireAt)
            .field("message", n.message)
            .field("sound", n.sound)
            .endObject();
    }
    return ctx.print(json.endArray());
}

// Reads the record back from storage instead of taking it from the caller, so after a save the
// output shows what was really stored. The on/off state is not part of the values taken from the
// record; it comes from its own setting.
void writeAlarm(JsonWriter& json, stage::SettingsStore& s) {
    const AlarmRecord r = readAlarmRecord();
    json.beginObject()
        .field("on", s.getBool("alarm_on", false))
        .field("hour", r.hour)
        .field("min", r.min);
    json.key("days").beginArray();
    // Only the set days are listed, by index: a week with Monday and Friday set prints [1,5], and
    // a week with none prints [].
    for (int w = 0; w < 7; ++w) {
        if (r.week[static_cast<std::size_t>(w)]) json.value(w);
    }
    json.endArray()
        .field("snooze_count", r.snoozCount)
        .field("snooze_interval", r.snoozInterval)
        .field("voice", r.voice)
        .endObject();
}

std::string localText(std::int64_t t) {
    const stage::LocalTime lt = stage::Clock::toLocal(t);
    // A four-digit year gives 19 characters plus the terminator, so 32 bytes leave room; snprintf
    // would cut a longer text instead of overrunning the buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", lt.year, lt.month, lt.day,
                  lt.hour, lt.minute, lt.second);
    return buf;
}

// "3x5": three notifications five minutes apart, in the editor's ranges.
bool parseSnooze(const std::string& text, int* count, int* interval, std::string* error) {
    // Splits at the first 'x': "3x5" gives "3" and "5", while "3x5x2" leaves "5x2" for the
    // minutes, which parseInt32 refuses. Without an 'x' both numbers stay empty and the check on
    // the shape reports it.
    const std::size_t x = text.find('x');
    std::optional<int32_t> c, m;
    if (x != std::string::npos) {
        c = parseInt32(std::string_view(text).substr(0, x));
        m = parseInt32(std::string_view(text).substr(x + 1));
    }
    if (!c || !m) {
        *error = "--snooze takes COUNTxMINUTES, for example 3x5, not '" + text + "'";
        return false;
    }
    // Both ranges are checked before either output is written, so a refused text leaves the
    // caller's count and interval as they were.
    if (*c < 1 || *c > 15) {
        *error = "the snooze count must be 1 to 15, not " + std::to_string(*c);
        return false;
    }
    if (*m < 1 || *m > 10) {
        *error = "the snooze interval must be 1 to 10 minutes, not " + std::to_string(*m);
        return false;
    }
    *count = *c;
    *interval = *m;
    return true;
}

// The voice as the editor's list settles it: a chosen id must be one of the alarm voices the
// list offers (and not locked); without a choice the stored voice stays when the list offers it,
// else the first voice of the list that is unlocked takes its place. The row is the chosen
// voice's place in the list, kept to at most n - 4 as the list keeps it.
bool settleVoice(const std::optional<std::string>& chosen, int* voice, int* row,
                 std::string* error) {
    // *voice is both input and output: it comes in holding the stored voice and is replaced only
    // where the rules above call for it. *row is written only when a voice was chosen explicitly.
    const std::vector<int> ids = VoiceManager::getTypeIds(7);
    if (chosen) {
        auto id = parseInt32(*chosen);
        if (!id) {
            *error = "--voice takes a voice id, not '" + *chosen + "'";
            return false;
        }
        // A listed id whose status is below 2 breaks out to the same error as an id that is not
        // listed. For the row, index 8 of 10 voices becomes min(8, 6) = 6; with 3 voices the upper
        // limit is -1, and the outer max lifts the result to 0.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] != *id) continue;
            if (VoiceManager::getVoiceStatus(*id) < 2) break;
            *voice = *id;
            *row = std::max(0, std::min(static_cast<int>(i), static_cast<int>(ids.size()) - 4));
            return true;
        }
        *error = "voice " + *chosen +
                 " is not one of the alarm voices offered (kiraru-ctl voices " +
                 "lists them: type 7)";
        return false;
    }
    // 0 is what scheduleAdd reads for a slot with no stored voice, so it is turned into id 1
    // before the list is searched.
    if (*voice == 0) *voice = 1;
    if (std::find(ids.begin(), ids.end(), *voice) != ids.end()) return true;
    // Reached only when the stored voice is no longer in the list. The scan follows list order, so
    // the first voice with status 2 or more wins, whatever its id.
    for (int id : ids) {
        if (VoiceManager::getVoiceStatus(id) >= 2) {
            *voice = id;
            break;
        }
    }
    return true;
}

// Builds a whole new week instead of adding to the old one: "mon,fri" sets indexes 1 and 5 and
// clears the other five. Repeated names are harmless. *week is assigned only after every name has
// matched, so an error leaves it untouched. Matching is case-sensitive.
bool parseDays(const std::string& text, std::array<bool, 7>* week, std::string* error) {
    std::array<bool, 7> days{};
    if (text == "daily") {
        days.fill(true);
    } else {
        for (const std::string& name : VoiceManager::split(text, ",")) {
            int w = -1;
            for (int i = 0; i < 7; ++i) {
                if (name == kDayNames[i]) w = i;
            }
            if (w < 0) {
                *error = "--days takes daily or names from sun,mon,tue,wed,thu,fri,sat, not '" +
                         name + "'";
                return false;
            }
            days[static_cast<std::size_t>(w)] = true;
        }
    }
    *week = days;
    return true;
}

// Code points of a UTF-8 text, or -1 when it is not UTF-8.
int utf8Length(const std::string& text) {
    int n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length. For the bytes C3 A9, C3 >> 5 is 6, so the
        // length is 2, and A9 >> 6 is 2, which marks a continuation byte; the pair counts as one.
        // A continuation byte in lead position matches no pattern and gives 0.
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
        // Has to come before the inner loop: it stops a sequence cut off by the end of the text
        // from being read past that end, and a length of 0 from looping forever.
        if (len == 0 || i + len > text.size()) return -1;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return -1;
        }
        i += len;
        ++n;
    }
    return n;
}

// Works in two stages. Arguments are parsed and merged into a copy of the stored record first, and
// only then is the host installed and the record saved, so a usage error returns before anything
// is written here.
int alarmSet(Context& ctx, stage::SettingsStore& s, const std::vector<std::string>& args) {
    std::string error;
    auto parsed = parseArgs(args, {"days", "snooze", "voice"}, {}, &error);
    if (!parsed) return ctx.usageError(error);
    if (parsed->positional.size() != 1) return ctx.usageError("alarm set takes HH:MM");
    const std::string& hhmm = parsed->positional[0];
    const std::size_t colon = hhmm.find(':');
    std::optional<int32_t> h, m;
    // The colon must be followed by exactly two characters, while the hour may be shorter: "7:05"
    // has size 4 and colon 1, and 4 - 1 = 3 passes. "7:5" gives 2, leaves both numbers empty and
    // ends in the usage error below.
    if (colon != std::string::npos && colon > 0 && hhmm.size() - colon == 3) {
        h = parseInt32(std::string_view(hhmm).substr(0, colon));
        m = parseInt32(std::string_view(hhmm).substr(colon + 1));
    }
    if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59) {
        return ctx.usageError("the alarm time must be HH:MM from 00:00 to 23:59, not '" + hhmm +
                              "'");
    }
    // What the editor opens with, then the user's changes.
    AlarmRecord r = readAlarmRecord();
    r.hour = *h;
    r.min = *m;
    // The snooze values are taken from the settings with these defaults, replacing what
    // readAlarmRecord returned. They hold unless --snooze overrides them further down.
    r.snoozCount = s.getInt("alarm_snooz_count", 1);
    r.snoozInterval = s.getInt("alarm_snooz_interval", 9);
    // With --days the stored week is replaced. Without it the stored days stay, provided at least
    // one is set.
    if (auto days = parsed->option("days")) {
        if (!parseDays(*days, &r.week, &error)) return ctx.usageError(error);
    } else if (std::find(r.week.begin(), r.week.end(), true) == r.week.end()) {
        // No day was given and none is stored, so the current local weekday is set; the alarm is
        // then saved with at least one day.
        r.week[static_cast<std::size_t>(ctx.clock.local().weekday)] = true;
    }
    if (auto snooze = parsed->option("snooze")) {
        if (!parseSnooze(*snooze, &r.snoozCount, &r.snoozInterval, &error)) {
            return ctx.usageError(error);
        }
    }
    if (!settleVoice(parsed->option("voice"), &r.voice, &r.voiceIdx, &error)) {
        return ctx.usageError(error);
    }
    // Must stand before the save: the session installs its host as the current one, and
    // repostingStatus() asks that same host how the re-posting went.
    HostSession session(ctx);
    if (!session.ok()) return kFailure;
    s.setInt("page_type", 0);  // the overview opens the editor on the daily alarm
    saveAlarmFromEditor(r);
    // The record is already saved at this point. A failure here concerns only the notifications,
    // and the JSON is then left out.
    if (session.repostingStatus() != kOk) return kFailure;
    JsonWriter json;
    writeAlarm(json, s);
    return ctx.print(json);
}

// Checks the time, finds a free slot, fills a record for it and saves it through the editor's
// path. As in alarmSet, the host is installed only after every argument has been accepted.
int scheduleAdd(Context& ctx, stage::SettingsStore& s, const std::vector<std::string>& args) {
    std::string error;
    auto parsed = parseArgs(args, {"message", "snooze", "voice"}, {}, &error);
    if (!parsed) return ctx.usageError(error);
    if (parsed->positional.size() != 1) {
        return ctx.usageError("schedule add takes one \"YYYY-MM-DD HH:MM\"");
    }
    const std::string& when = parsed->positional[0];
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    char tail = 0;
    // The length of 16 forces full widths, so "2024-5-1 7:30" is refused. The trailing %c must
    // find nothing: a result of 5 means the five numbers were read and no character was left over,
    // where a sixth conversion would mean extra text.
    const bool shaped = when.size() == 16 && std::sscanf(when.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y,
                                                         &mo, &d, &h, &mi, &tail) == 5;
    // The editor starts from the current time and moves it by whole minutes, hours and days, so
    // a saved schedule keeps the seconds of the moment it was edited.
    const int second = ctx.clock.local().second;
    std::int64_t t = 0;
    bool valid = false;
    if (shaped) {
        t = stage::Clock::fromLocal(y, mo, d, h, mi, second);
        const stage::LocalTime back = stage::Clock::toLocal(t);
        // Converting back catches times that do not exist locally: if 30 February were carried
        // over into March, month and day would no longer match the input. t must be above 0
        // because a time of 0 marks an empty slot, and it must fit a signed 32-bit integer.
        valid = back.year == y && back.month == mo && back.day == d && back.hour == h &&
                back.minute == mi && t > 0 && t <= INT32_MAX;
    }
    if (!valid) {
        return ctx.usageError(
            "the schedule time must be an existing local \"YYYY-MM-DD HH:MM\", not '" + when + "'");
    }
    int slot = 0;
    // Takes the lowest-numbered free slot. Slots count from 1, so 0 can stand for "none found",
    // and the loop ends as soon as slot is set. With slots 1 and 3 in use, the result is 2.
    for (int n = 1; n <= kScheduleSlots && slot == 0; ++n) {
        if (readScheduleRecord(n).time == 0) slot = n;
    }
    if (slot == 0) return ctx.failure("all ten schedule slots are set; remove one first");

    // A free slot can still hold values besides its time; whatever the options below do not
    // replace is saved again with the new time.
    ScheduleRecord r = readScheduleRecord(slot);
    r.voice = s.getInt("schedule_voice_" + std::to_string(slot), 0);
    r.voiceIdx = s.getInt("schedule_voice_idx_" + std::to_string(slot), 0);
    r.time = t;
    // The text is checked as UTF-8 first, because the length is -1 for malformed input and would
    // otherwise pass the upper limit.
    if (auto message = parsed->option("message")) {
        const int length = utf8Length(*message);
        if (length < 0) return ctx.usageError("--message must be UTF-8 text");
        if (length > kMaxMessageChars) {
            return ctx.usageError("--message holds at most 20 characters, not " +
                                  std::to_string(length));
        }
        r.txt = *message;
    }
    if (auto snooze = parsed->option("snooze")) {
        if (!parseSnooze(*snooze, &r.snoozCount, &r.snoozInterval, &error)) {
            return ctx.usageError(error);
        }
    }
    if (!settleVoice(parsed->option("voice"), &r.voice, &r.voiceIdx, &error)) {
        return ctx.usageError(error);
    }
    HostSession session(ctx);
    if (!session.ok()) return kFailure;
    // The overview's row tap, then the editor's load and save.
    s.setInt("schedule_id", slot);
    s.setInt("page_type", 1);
    // Has to run before saveScheduleFromEditor: it copies the text stored in the slot until now,
    // not the new message in r.txt.
    s.setString("temp_txt", s.getString("schedule_txt_" + std::to_string(slot), ""));
    saveScheduleFromEditor(slot, r);
    if (session.repostingStatus() != kOk) return kFailure;
    JsonWriter json;
    return ctx.print(json.beginObject()
                         .field("slot", slot)
                         .field("time", t)
                         .field("local", localText(t))
                         .endObject());
}

// Prints every slot, including empty ones, so that slot numbers stay visible for "schedule
// remove". An empty slot has time 0 and an empty "local", not the date that 0 would convert to.
int scheduleList(Context& ctx) {
    JsonWriter json;
    json.beginArray();
    for (int slot = 1; slot <= kScheduleSlots; ++slot) {
        const ScheduleRecord r = readScheduleRecord(slot);
        json.beginObject()
            .field("slot", slot)
            .field("time", r.time)
            .field("local", r.time == 0 ? std::string() : localText(r.time))
            .field("message", r.txt)
            .field("voice", r.voice)
            .field("snooze_count", r.snoozCount)
            .field("snooze_interval", r.snoozInterval)
            .endObject();
    }
    return ctx.print(json.endArray());
}

}  // namespace

int runTick(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return ctx.usageError("tick takes no arguments");
    HostSession session(ctx);
    if (!session.ok()) return kFailure;
    // Dereferencing is fine here: the session creates its host only after the store has opened, so
    // ok() implies a store.
    stage::SettingsStore& s = *ctx.store();
    std::string error;
    // The spool's generation is read on both sides of autoSnoozCanceller(), and "reposted" reports
    // whether the two differ. Moving either read would make the answer cover other work.
    const auto before = session.host().spoolGeneration(&error);
    VoiceManager::autoSnoozCanceller();
    if (session.repostingStatus() != kOk) return kFailure;
    const auto after = session.host().spoolGeneration(&error);
    if (!after) return ctx.failure("cannot read the notification spool: " + error);
    JsonWriter json;
    return ctx.print(json.beginObject()
                         .field("reposted", before != after)
                         .field("auto_snooz_cancel_time", s.getInt("auto_snooz_cancel_time", 0))
                         .field("bonus", VoiceManager::getMkBonusNum())
                         .endObject());
}

int runReschedule(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return ctx.usageError("reschedule takes no arguments");
    HostSession session(ctx);
    if (!session.ok()) return kFailure;
    // Passes on the stored switch state unchanged, so the notifications are posted again without
    // turning the alarm on or off.
    AlarmScene2::setAlermSchedule(ctx.store()->getBool("alarm_on", false));
    if (session.repostingStatus() != kOk) return kFailure;
    return printSpool(ctx, session);
}

// Unlike reschedule, this makes no re-posting call; the session is needed only because the spool
// is read through its host.
int runNotifications(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return ctx.usageError("notifications takes no arguments");
    HostSession session(ctx);
    if (!session.ok()) return kFailure;
    return printSpool(ctx, session);
}

int runAlarm(Context& ctx, const std::vector<std::string>& args) {
    if (args.empty()) return ctx.usageError("alarm needs show, set or off");
    stage::SettingsStore* s = ctx.store();
    if (!s) return kFailure;
    const std::string& sub = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // "set" is dispatched before the check for leftover arguments because it parses its own.
    // "show" and "off" take none and share the printing at the end.
    if (sub == "set") return alarmSet(ctx, *s, rest);
    if (!rest.empty()) return ctx.usageError("alarm " + sub + " takes no arguments");
    if (sub == "off") {
        HostSession session(ctx);
        if (!session.ok()) return kFailure;
        // The switch is tapped only when the alarm is on, so a repeated "off" re-posts nothing and
        // still prints the record with exit code kOk.
        if (s->getBool("alarm_on", false)) tapAlarmSwitch(false);
        if (session.repostingStatus() != kOk) return kFailure;
    } else if (sub != "show") {
        return ctx.usageError("unknown alarm command '" + sub + "'");
    }
    JsonWriter json;
    writeAlarm(json, *s);
    return ctx.print(json);
}

int runSchedule(Context& ctx, const std::vector<std::string>& args) {
    if (args.empty()) return ctx.usageError("schedule needs add, list or remove");
    stage::SettingsStore* s = ctx.store();
    if (!s) return kFailure;
    const std::string& sub = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (sub == "add") return scheduleAdd(ctx, *s, rest);
    if (sub == "list") {
        if (!rest.empty()) return ctx.usageError("schedule list takes no arguments");
        return scheduleList(ctx);
    }
    if (sub == "remove") {
        // A missing argument, several arguments and text that is no number all become nullopt here
        // and share one usage error with the range check.
        auto slot = rest.size() == 1 ? parseInt32(rest[0]) : std::nullopt;
        if (!slot || *slot < 1 || *slot > kScheduleSlots) {
            return ctx.usageError("schedule remove takes a slot number from 1 to 10");
        }
        // Refused before a session is opened, so removing an empty slot neither deletes nor
        // re-posts anything.
        if (readScheduleRecord(*slot).time == 0) {
            return ctx.failure("schedule slot " + std::to_string(*slot) + " is empty");
        }
        HostSession session(ctx);
        if (!session.ok()) return kFailure;
        deleteSchedule(*slot);
        if (session.repostingStatus() != kOk) return kFailure;
        // Prints the whole list again, in which the removed slot can be seen next to those that
        // remain.
        return scheduleList(ctx);
    }
    return ctx.usageError("unknown schedule command '" + sub + "'");
}

}  // namespace ctl
