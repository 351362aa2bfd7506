// The bonus buns: granted in the half hour after the daily alarm time for the time since the
// last grant, and placed by the home screen's slot update. Reached from every screen's
// one-second timer, so they live on VoiceManager rather than on the home screen.
#include <algorithm>

#include "data/VoiceManager.h"
#include "engine/system/Clock.h"
#include "scenes/home/CareStore.h"

using care_detail::clampToInt;
using care_detail::store;

namespace {
constexpr std::int64_t kBonusWindow = 1800;    // half an hour after the alarm time
constexpr std::int64_t kBonusPeriod = 17280;   // one bun per 4.8 hours
constexpr std::int64_t kBonusHorizon = 86400;  // counted back at most a day
}  // namespace

int VoiceManager::getMkBonusNum() {
    return store().getInt("mk_bonus_num", 0);
}

void VoiceManager::setMkBonusNum(int n) {
    store().setInt("mk_bonus_num", n);
}

void VoiceManager::mkNotiBunusCalc() {
    const std::int64_t now = stage::Clock::shared().now();
    const std::int64_t last = store().getInt("last_bonus_unix_time", clampToInt(now));
    const std::int64_t e = std::min(now - last, kBonusHorizon);
    const std::int64_t n = e / kBonusPeriod;
    if (n > 0) {
        setMkBonusNum(static_cast<int>(std::min<std::int64_t>(n, 10)));
        store().setInt("last_bonus_unix_time", clampToInt(now));
    }
}

void VoiceManager::searchMkBonusAlarm() {
    auto& s = store();
    const stage::Clock& clock = stage::Clock::shared();
    const std::int64_t now = clock.now();
    const std::int64_t last = s.getInt("last_bonus_unix_time", clampToInt(now));
    if (last >= now - kBonusWindow) {
        s.setInt("last_bonus_unix_time", clampToInt(last));  // stores the default on first use
        return;
    }
    const stage::LocalTime local = stage::Clock::toLocal(now);
    if (!s.getBool("alarm_on", false) ||
        !s.getBool("alarm_is_week" + std::to_string(local.weekday), false)) {
        return;
    }
    const std::int64_t sec = local.hour * 3600 + local.minute * 60 + local.second;
    const std::int64_t a = static_cast<std::int64_t>(s.getInt("alarm_hour", 0)) * 3600 +
                           static_cast<std::int64_t>(s.getInt("alarm_min", 0)) * 60;
    if (sec - kBonusWindow <= a && a <= sec) mkNotiBunusCalc();
}
