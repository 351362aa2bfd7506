#include "scenes/alarm/NotificationPlan.h"

#include <algorithm>
#include <array>
#include <limits>

#include "data/VoiceManager.h"
#include "engine/system/Clock.h"
#include "scenes/alarm/AlarmStore.h"

namespace {

// Above what the editor can store; a damaged count must not post without end.
constexpr int kMaxSnoozCount = 15;

class Planner {
  public:
    explicit Planner(std::vector<PlannedNotification>& out) : out_(out) {}

    // Posts one ringing: n notifications interval minutes apart from `first`.
    void ringing(std::int64_t first, int n, std::int64_t intervalMinutes, std::int64_t now,
                 const std::string& message, const std::string& sound) {
        for (int j = 1; j <= n; ++j) {
            const std::int64_t f = first + (j - 1) * intervalMinutes * 60;
            if (f != 0 && std::find(posted_.begin(), posted_.end(), f) != posted_.end()) continue;
            posted_.push_back(f);
            const std::int64_t delay = f - now;
            // Only damaged intervals reach past what a delay can say; such a post cannot ring.
            if (delay > std::numeric_limits<int>::max() ||
                delay < std::numeric_limits<int>::min()) {
                continue;
            }
            out_.push_back({message, static_cast<int>(delay), nextId_++, sound, f});
        }
    }

  private:
    std::vector<PlannedNotification>& out_;
    std::vector<std::int64_t> posted_;  // fire times of this re-posting so far
    int nextId_ = 1;
};

}  // namespace

std::vector<PlannedNotification> planNotifications(bool alarmOn) {
    auto& s = alarm_detail::store();
    std::vector<PlannedNotification> out;
    Planner planner(out);

    int voice = s.getInt("alarm_voice", 0);
    if (voice == 0) voice = 1;

    if (alarmOn) {
        const std::int64_t now = stage::Clock::shared().now();
        const stage::LocalTime lt = stage::Clock::toLocal(now);
        const int hour = s.getInt("alarm_hour", 0);
        const int min = s.getInt("alarm_min", 0);
        // The alarm time on each of the coming seven days, by the local calendar: today at the
        // alarm time and the six days after it, a day already past taken a week later. On days
        // without a clock change this is today's time plus whole days of 86400 s; across a
        // daylight-saving change it stays on the alarm's wall-clock time, so an alarm posted
        // before the change (and rung by the service while the app is closed) is not an hour off.
        std::array<std::int64_t, 7> next{};
        for (int k = 0; k < 7; ++k) {
            std::int64_t t = stage::Clock::fromLocal(lt.year, lt.month, lt.day + k, hour, min, 0);
            if (t < now)
                t = stage::Clock::fromLocal(lt.year, lt.month, lt.day + k + 7, hour, min, 0);
            next[static_cast<std::size_t>(stage::Clock::toLocal(t).weekday)] = t;
        }
        std::array<std::int64_t, 7> candidates{};
        for (int w = 0; w < 7; ++w) {
            candidates[static_cast<std::size_t>(w)] =
                s.getBool("alarm_is_week" + std::to_string(w), false)
                    ? next[static_cast<std::size_t>(w)]
                    : 0;
        }
        std::sort(candidates.begin(), candidates.end());

        const int count = std::min(s.getInt("alarm_snooz_count", 0), kMaxSnoozCount);
        const std::int64_t interval = s.getInt("alarm_snooz_interval", 0);
        const std::string message = VoiceManager::getVoiceTxt(voice);
        const std::string sound = VoiceManager::makeVoiceFullPath(voice);
        bool repeated = false;  // only the earliest coming day carries the snoozes
        for (std::int64_t c : candidates) {
            if (c <= now) continue;
            int n = count;
            if (n > 1) {
                if (repeated) {
                    n = 1;
                } else {
                    repeated = true;
                }
            }
            planner.ringing(c, n, interval, now, message, sound);
        }
    }

    // Schedules, earliest first, by an exchange sort; it is not stable, and which of two equal
    // times comes first decides whose text a shared minute rings with.
    struct Entry {
        std::int64_t time;
        int slot;
    };
    std::array<Entry, 10> list{};
    for (int n = 1; n <= 10; ++n) {
        list[static_cast<std::size_t>(n - 1)] = {
            s.getInt(alarm_detail::scheduleKey("schedule_time_", n), 0), n};
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (list[i].time > list[j].time) std::swap(list[i], list[j]);
        }
    }
    const std::int64_t now = stage::Clock::shared().now();
    bool repeated = false;
    for (const Entry& e : list) {
        std::int64_t t = e.time;
        if (t == 0) continue;
        std::string message = "スケジュールメッセージ" + std::to_string(e.slot);
        std::string text = s.getString(alarm_detail::scheduleKey("schedule_txt_", e.slot), "");
        if (!text.empty()) message = std::move(text);
        t -= stage::Clock::toLocal(t).second;  // rings on the whole minute
        if (t - now <= 0) continue;
        const int slotVoice = s.getInt(alarm_detail::scheduleKey("schedule_voice_", e.slot), 1);
        int n = std::min(s.getInt(alarm_detail::scheduleKey("schedule_snooz_count_", e.slot), 1),
                         kMaxSnoozCount);
        const std::int64_t interval =
            s.getInt(alarm_detail::scheduleKey("schedule_snooz_interval_", e.slot), 9);
        if (n > 1) {
            if (repeated) {
                n = 1;
            } else {
                repeated = true;
            }
        }
        planner.ringing(t, n, interval, now, message, VoiceManager::makeVoiceFullPath(slotVoice));
    }
    return out;
}
