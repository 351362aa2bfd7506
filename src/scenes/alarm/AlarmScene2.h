#pragma once

// The alarm editor. For now it carries the one operation every screen reaches: the re-posting of
// all notifications from the saved alarm and schedule records.
class AlarmScene2 {
  public:
    // Withdraws every notification and posts the whole set again, counted from the current
    // second: the daily alarm's coming days (only when alarmOn) and every schedule still ahead.
    // While the daily alarm is being edited or toggled (page_type 0) alarmOn is also stored as
    // alarm_on. The host receives the withdrawal and the posts as one re-posting.
    static void setAlermSchedule(bool alarmOn);
};
