#pragma once
// The alarm overview: a live clock, the daily alarm as one line with its on/off switch, and a
// scrolling list of the ten schedule slots (every set one, earliest first, then one empty row
// through which a new one is added). The alarm line and the rows open the editor, their close
// buttons empty a slot, the figure in the corner opens the credits.
//
// Laid out by the visible height (s = h / 2208), unlike the other screens.

#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "scenes/common/Navigation.h"
#include "scenes/common/ScreenLayout.h"

namespace stage {
class EventListenerTouchAllAtOnce;
class Label;
class MenuItemImage;
class Touch;
}  // namespace stage

class AlarmScene1 : public stage::Layer {
  public:
    static constexpr const char* kScreenName = "Alaem_top Scene";
    static constexpr int kFigureTag = 1;

    static std::unique_ptr<stage::Scene> createScene();
    bool init();

  private:
    void timer();
    void updateClock();
    void setAlarmLblButton();
    void reViewAlarmOnOffbtn();
    void setAlarmOnOffCallBack();
    void setAlarmCallBack();
    void setSchedulerCallBack(int slot);
    void closeSCCallBack(int slot);
    void onTouchesBegan(const std::vector<stage::Touch*>& touches);
    void createSchedulerScrollView();
    void createSchedulerItem(stage::Node* container, int slot, int row, bool set, bool hidden);
    void leaveTo(kiraru::scenes::ScreenId id, float crossFade);
    void removeTouchListener();

    kiraru::scenes::ScreenLayout layout_;
    float s_ = 0;
    float headerY_ = 0;
    std::vector<int> sortedTimes_;  // the set schedule times, latest first
    stage::Label* date_ = nullptr;
    stage::Label* clock_[5] = {};    // hour tens, hour units, ":", minute tens, minute units
    stage::Label* seconds_[3] = {};  // ":", tens, units
    stage::Label* alarmLine_ = nullptr;
    stage::MenuItemImage* switch_ = nullptr;
    std::shared_ptr<stage::EventListenerTouchAllAtOnce> touchListener_;
};
