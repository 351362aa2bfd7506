#pragma once

#include <memory>

namespace stage {
class Scene;
}

// The alarm editor. Its re-posting of all notifications from the saved alarm and schedule
// records is what every screen reaches; the screen itself (createScene) is defined with the
// other alarm screens (scenes/alarm/screens), so that the tools re-posting through this class
// never link the window.
class AlarmScene2 {
  public:
    // The editor screen on the record `page_type` / `schedule_id` name.
    static std::unique_ptr<stage::Scene> createScene();

    // Withdraws every notification and posts the whole set again, counted from the current
    // second: the daily alarm's coming days (only when alarmOn) and every schedule still ahead.
    // While the daily alarm is being edited or toggled (page_type 0) alarmOn is also stored as
    // alarm_on. The host receives the withdrawal and the posts as one re-posting.
    static void setAlermSchedule(bool alarmOn);
};
