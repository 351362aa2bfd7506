#pragma once
// The alarm editor (AlarmScene2::createScene builds it): one record, the daily alarm (page 0)
// or one schedule slot (page 1), as the overview chose by `page_type` / `schedule_id`. The
// time with arrow buttons, the weekdays (alarm) or the date and a message (schedule), the
// snooze count and interval, a scrolling list of the alarm voices, help, back, "やめた！"
// (clear the record) and "きめた！" (save it and re-post every notification).
//
// Laid out by the visible width (s = w / 1242). Nothing is saved but by the two buttons.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "scenes/alarm/AlarmRecords.h"
#include "scenes/common/PanelSlide.h"
#include "scenes/common/ScreenLayout.h"

namespace stage {
class EditBox;
class Label;
class Menu;
class MenuItemImage;
class ScrollView;
class Sprite;
}  // namespace stage

class AlarmScene2Layer : public stage::Layer {
  public:
    static constexpr const char* kScreenName = "Alarm_detail Scene";
    static constexpr int kMessageMaxLength = 20;
    // A voice line longer than this many bytes is cut (at a whole character) and "…" added.
    static constexpr size_t kVoiceTextBytes = 35;

    bool init();

    // The voice line as the list shows it: "ぼいす" + id for a voice not met yet, a long line
    // cut to at most 36 bytes of whole characters followed by "…".
    static std::string voiceRowText(const std::string& line, int id, int status);

  private:
    void loadUserDfault();
    void culcTimeSchedule(std::int64_t t);
    void buildBoards();
    void buildClock();
    void buildDate();
    void buildSnooze();
    void buildWeekdays();
    void buildMessage();
    void buildButtons();
    void setVoiceSprite();
    void reDrawLayerContent();
    void reViewScreen();

    void timeArrow(int tag);
    void dateArrow(int tag);
    void snoozeCount(int delta);
    void snoozeInterval(int delta);
    void weekdayTapped(int weekday);
    void everyDay();
    void voiceChecked(int row);
    void setTimerCallback();
    void resetCallback();
    void backCallback();
    void helpCallback();
    void saveUserDfault();
    AlarmRecord alarmRecord() const;
    ScheduleRecord scheduleRecord() const;
    int currentSlot() const;

    kiraru::scenes::ScreenLayout layout_;
    float s_ = 0;

    int page_ = 0;
    int slot_ = 0;
    std::int64_t scheduleTime_ = 0;
    int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0;
    int voice_ = 0;
    int voiceRow_ = 0;
    std::array<bool, 7> week_{};
    int count_ = 1;
    int interval_ = 9;
    std::vector<int> voiceIds_;

    stage::Label* clock_[4] = {};  // hour tens, hour units, minute tens, minute units
    stage::Label* date_[4] = {};   // month tens, month units, day tens, day units
    stage::Label* countLabel_ = nullptr;
    stage::Label* intervalLabel_ = nullptr;
    stage::Label* intervalUnit_ = nullptr;  // "おき"
    stage::MenuItemImage* intervalButtons_[2] = {};
    std::array<stage::MenuItemImage*, 7> weekdayButtons_{};  // by weekday, 0 = Sunday
    std::array<stage::Label*, 7> weekdayOn_{};
    stage::MenuItemImage* everyDay_ = nullptr;
    stage::EditBox* message_ = nullptr;
    stage::ScrollView* voiceList_ = nullptr;
    float listWidth_ = 0, contentHeight_ = 0;

    kiraru::scenes::PanelSlide slide_;
};
