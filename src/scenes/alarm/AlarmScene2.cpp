#include "scenes/alarm/AlarmScene2.h"

#include <memory>

#include "app/bridge/LocalNotification.h"
#include "engine/system/Log.h"
#include "scenes/alarm/AlarmStore.h"
#include "scenes/alarm/NotificationPlan.h"

namespace alarm_detail {
stage::SettingsStore& store() {
    if (stage::SettingsStore* s = stage::SettingsStore::current()) return *s;
    static std::unique_ptr<stage::SettingsStore> fallback = [] {
        stage::logDebug("alarm: no saved settings set; using a temporary store");
        return stage::SettingsStore::inMemory();
    }();
    return *fallback;
}
}  // namespace alarm_detail

void AlarmScene2::setAlermSchedule(bool alarmOn) {
    // The withdrawal and the posts reach the host as one re-posting: a host that keeps them on
    // disk applies them together, so dying in between leaves the previous set in place.
    LocalNotification::Reposting reposting;
    LocalNotification::cancel();
    auto& s = alarm_detail::store();
    if (s.getInt("page_type", 0) == 0) s.setBool("alarm_on", alarmOn);
    for (const PlannedNotification& n : planNotifications(alarmOn)) {
        LocalNotification::show2(n.message, n.delay, n.id, n.sound);
    }
    reposting.commit();
}
