// The periodic re-posting every screen's one-second timer runs, and its postponement while the
// character starts a voice.
#include "data/VoiceManager.h"
#include "engine/system/Clock.h"
#include "scenes/alarm/AlarmScene2.h"
#include "scenes/alarm/AlarmStore.h"

namespace {
constexpr std::int64_t kRepostAfter = 30;
constexpr std::int64_t kClockAheadLimit = 1000;
constexpr std::int64_t kPostpone = 10;

int asStored(std::int64_t t) {
    return static_cast<int>(t);
}
}  // namespace

void VoiceManager::autoSnoozCanceller() {
    searchMkBonusAlarm();
    auto& s = alarm_detail::store();
    const std::int64_t now = stage::Clock::shared().now();
    std::int64_t c = s.getInt("auto_snooz_cancel_time", 0);
    // A stamp far ahead means the clock was set back: start counting from now.
    if (c > now + kClockAheadLimit) {
        c = now;
        s.setInt("auto_snooz_cancel_time", asStored(c));
    }
    if (now > c + kRepostAfter) {
        AlarmScene2::setAlermSchedule(s.getBool("alarm_on", false));
        s.setInt("auto_snooz_cancel_time", asStored(stage::Clock::shared().now()));
    }
}

void VoiceManager::delaySnoozCanceller() {
    auto& s = alarm_detail::store();
    const std::int64_t now = stage::Clock::shared().now();
    const std::int64_t c = s.getInt("auto_snooz_cancel_time", 0);
    const std::int64_t r = c + kRepostAfter - now;
    // A re-posting due within nine seconds would cut into the voice that is starting: move the
    // stamp ten seconds on, so it comes ten seconds later. (Storing now + r + 10 as the stamp
    // itself would put it off by forty.)
    if (r >= 0 && r <= 9) s.setInt("auto_snooz_cancel_time", asStored(c + kPostpone));
}
