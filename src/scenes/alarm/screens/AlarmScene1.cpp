/*
 * Builds the alarm overview once in init; afterwards only a few labels and the switch picture are
 * rewritten, through member handles to the layer's children. Taps change the stored records first
 * and the widgets are then refreshed from the store. The schedule list is not refreshed in place:
 * emptying a slot opens a new copy of the screen. Screen changes pass through leaveTo, which takes
 * the touch listener off first. The editor learns what to edit from page_type and schedule_id in
 * the settings, so they are written before it opens.
 */
#include "scenes/alarm/screens/AlarmScene1.h"

#include <cstdio>

#include "app/analytics/Analytics.h"
#include "data/VoiceManager.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/Animate.h"
#include "engine/actions/IntervalActions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Clock.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ScrollView.h"
#include "scenes/alarm/AlarmRecords.h"
#include "scenes/alarm/screens/AlarmPalette.h"
#include "scenes/alarm/screens/ClockDigits.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/common/Navigation.h"
#include "scenes/common/SceneWithLayer.h"
#include "scenes/common/ScreenTimer.h"

using kiraru::scenes::kWhite;
using kiraru::scenes::LabelStyle;
using kiraru::scenes::makeLabel;
using kiraru::scenes::Outline;
using kiraru::scenes::ScreenId;
using kiraru::scenes::Shadow;
using kiraru::scenes::showScreen;

using namespace alarm_screens;  // the palette shared by both screens

namespace {

constexpr stage::Color4B kKhaki{148, 119, 40, 255};
constexpr stage::Color3B kOrangeTint{243, 152, 0};
constexpr const char* kWeekNames[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr const char* kWeekKanji[7] = {"日", "月", "火", "水", "木", "金", "土"};
constexpr float kLabelLineOffset = 12;  // times s, above a row's centre

// Can be null when no store is current, so the callers here test it: a read then falls back to the
// default and a write is skipped.
stage::SettingsStore* settings() {
    return stage::SettingsStore::current();
}

// Every button of this screen sits in a menu of its own.
stage::MenuItemImage* addButton(stage::Node* parent, const std::string& image, stage::Vec2 at,
                                float scale, int z, int tag, std::function<void()> onTap) {
    auto item = stage::MenuItemImage::create(
        image, image, [onTap = std::move(onTap)](stage::MenuItem*) { onTap(); });
    item->setPosition(at);
    item->setScale(scale);
    item->setTag(tag);
    // Taken before item is moved into the menu, which owns the button from then on. The handle is
    // usable as long as that menu stays under its parent.
    stage::MenuItemImage* handle = item.get();
    auto menu = stage::Menu::createWithItems(std::move(item));
    menu->setPosition(0, 0);
    parent->addChild(std::move(menu), z);
    return handle;
}

}  // namespace

std::unique_ptr<stage::Scene> AlarmScene1::createScene() {
    return kiraru::scenes::sceneWithLayer<AlarmScene1>();
}

// The order matters: layout_, s_ and headerY_ are needed by createSchedulerScrollView and its
// rows, and the refresh calls at the end write through label and switch pointers that must already
// be set. Changing texts start as empty labels and are filled before init returns.
bool AlarmScene1::init() {
    reportScreenView(kScreenName);
    layout_ = kiraru::scenes::ScreenLayout::measure();
    const float W = layout_.w, H = layout_.h, ox = layout_.ox;
    const float s = s_ = layout_.s;  // h / 2208
    headerY_ = H - 120 * s;

    auto header = stage::Sprite::create("img/1003_txt_board.png");
    header->setAnchorPoint({0.5f, 1});
    header->setPosition(W / 2 + ox, H);
    header->setScale(2 * s);
    addChild(std::move(header), 0, 101);

    auto timeBoard = stage::Sprite::create("img/1005_time_board.png");
    timeBoard->setAnchorPoint({0.5f, 1});
    timeBoard->setPosition(W / 2 + ox, H);
    timeBoard->setScale(2 * s);
    addChild(std::move(timeBoard), 0, 102);

    const Shadow clockShadow{{0, 0, 0, 50}, {4, -4}};
    auto date = makeLabel("", {.font = kClockFont,
                               .size = 35,
                               .color = kKhaki,
                               .outline = {kWhite, 4},
                               .shadow = clockShadow,
                               .anchor = {0, 0.5f},
                               .scale = 2 * s});
    date->setPosition(120 * s, H - 115 * s);
    date_ = addChild(std::move(date), 200);

    // Hours and minutes around x = 0.72 W on the line y = H - 115 s.
    const float lineY = H - 115 * s;
    const float clockX = 0.72f * W;
    const float digitX[5] = {-144 * s, -72 * s, 0, 72 * s, 144 * s};
    const stage::Color4B digitColor[5] = {kOrange, kRed, kKhaki, kOrange, kRed};
    for (int i = 0; i < 5; ++i) {
        auto digit = makeLabel(i == 2 ? ":" : "", {.font = kClockFont,
                                                   .size = 50,
                                                   .color = digitColor[i],
                                                   .outline = {kWhite, 6},
                                                   .shadow = clockShadow,
                                                   .scale = 2 * s});
        digit->setPosition(clockX + digitX[i], lineY);
        clock_[i] = addChild(std::move(digit), 200);
    }
    // Seconds: ":" at 0.72 W + 202 s, its tens 35 s and units 70 s further right.
    const float colonX = clockX + 202 * s;
    const float secondX[3] = {colonX, colonX + 35 * s, colonX + 70 * s};
    const stage::Color4B secondColor[3] = {kKhaki, kOrange, kRed};
    for (int i = 0; i < 3; ++i) {
        auto digit = makeLabel(i == 0 ? ":" : "", {.font = kClockFont,
                                                   .size = 28,
                                                   .color = secondColor[i],
                                                   .outline = {kWhite, 4},
                                                   .shadow = clockShadow,
                                                   .scale = 2 * s});
        digit->setPosition(secondX[i], lineY - 23 * s);
        seconds_[i] = addChild(std::move(digit), 200);
    }

    // The daily alarm: its button carries the line; the switch sits under it.
    const stage::Vec2 alarmAt{W / 2, H / 2 + 420 * s};
    addButton(this, "img/100_button.png", alarmAt, s, 150, stage::Node::kInvalidTag,
              [this] { setAlarmCallBack(); });
    const LabelStyle title{.size = 80,
                           .outline = {kTitleOutline, 8},
                           .letterSpacing = 20,
                           .anchor = {0, 0.5f},
                           .scale = s};
    auto alarmTitle = makeLabel("あらーむ設定", title);
    alarmTitle->setPosition(W / 13, alarmAt.y + 150 * s);
    addChild(std::move(alarmTitle), 200);
    auto line = makeLabel("", {.size = 50, .shadow = Shadow{}, .scale = s});
    line->setPosition(alarmAt.x, alarmAt.y + 12 * s);
    alarmLine_ = addChild(std::move(line), 200);
    switch_ = addButton(this, "img/101_onoff_off.png", {alarmAt.x, alarmAt.y - 190 * s}, s, 150,
                        stage::Node::kInvalidTag, [this] { setAlarmOnOffCallBack(); });

    auto scheduleTitle = makeLabel("すけじゅーる設定", title);
    scheduleTitle->setPosition(W / 13, H / 2 + 50 * s);
    addChild(std::move(scheduleTitle), 200);
    createSchedulerScrollView();

    addButton(this, "img/06_back.png", {120 * s, 120 * s}, s, 9999, stage::Node::kInvalidTag,
              [this] { leaveTo(ScreenId::Home, kiraru::scenes::kCrossFade); });

    // The corner figure: four 320 x 320 frames side by side, 0.25 s each, looping.
    stage::Animation walk =
        stage::Animation::fromSheet("img/9010_boss_tiled.png", 320, 320, 4, 0.25f);
    // The first frame is used before walk is moved into the animation. If the sheet gave no
    // frames, an empty sprite is made instead, so frames[0] is not read and a node still exists
    // under kFigureTag.
    auto figure = walk.frames.empty() ? stage::Sprite::create()
                                      : stage::Sprite::createWithSpriteFrame(walk.frames[0]);
    figure->setScale(1.2f * s);
    figure->setPosition(W - 120 * s - 32, 120 * s + 32);
    stage::Node* figureNode = addChild(std::move(figure), 9999, kFigureTag);
    stage::runAction(figureNode,
                     stage::RepeatForever::create(stage::Animate::create(std::move(walk))));

    // The callback captures this, so the listener must not outlast the screen. The shared pointer
    // is kept so that removeTouchListener can hand the same listener back to the dispatcher.
    touchListener_ = stage::EventListenerTouchAllAtOnce::create();
    touchListener_->onTouchesBegan = [this](const std::vector<stage::Touch*>& touches,
                                            stage::Event*) { onTouchesBegan(touches); };
    stage::Director::getInstance()->getEventDispatcher().addEventListenerWithFixedPriority(
        touchListener_, 100);

    setAlarmLblButton();
    reViewAlarmOnOffbtn();
    // Once now, then every second.
    timer();
    schedule([this](float) { timer(); }, 1.0f, kiraru::scenes::kScreenTimerKey);
    return true;
}

void AlarmScene1::timer() {
    updateClock();
    VoiceManager::autoSnoozCanceller();
}

// The local time is read once and each label is filled from that one value, so the digits cannot
// disagree when a minute ends in between. The colons, clock_[2] and seconds_[0], are left alone.
void AlarmScene1::updateClock() {
    const stage::LocalTime lt = stage::Clock::shared().local();
    char text[48];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d(%s)", lt.year, lt.month, lt.day,
                  kWeekNames[lt.weekday]);
    date_->setString(text);
    clock_[0]->setString(alarm_screens::tensDigit(lt.hour));
    clock_[1]->setString(alarm_screens::unitsDigit(lt.hour));
    clock_[3]->setString(alarm_screens::tensDigit(lt.minute));
    clock_[4]->setString(alarm_screens::unitsDigit(lt.minute));
    seconds_[1]->setString(alarm_screens::tensDigit(lt.second));
    seconds_[2]->setString(alarm_screens::unitsDigit(lt.second));
}

// Works from the stored record, not from anything kept in the layer. With Monday and Sunday
// flagged at 7:05 the loop collects 月, then 日, and the line reads "月日  07:05". Seven flags give 毎日
// instead; with none, the line starts with the two spaces.
void AlarmScene1::setAlarmLblButton() {
    const AlarmRecord r = readAlarmRecord();
    // Monday first, Sunday last.
    constexpr int kOrder[7] = {1, 2, 3, 4, 5, 6, 0};
    std::string days;
    bool all = true;
    for (int w : kOrder) {
        if (r.week[static_cast<size_t>(w)]) {
            days += kWeekKanji[w];
        } else {
            all = false;
        }
    }
    if (all) days = "毎日";
    char text[64];
    std::snprintf(text, sizeof text, "%s  %02d:%02d", days.c_str(), r.hour, r.min);
    alarmLine_->setString(text);
}

// Without a store or a saved value the switch shows as off. Both pictures are replaced, as the
// pressed button would otherwise show the old state.
void AlarmScene1::reViewAlarmOnOffbtn() {
    auto* st = settings();
    const char* image =
        st && st->getBool("alarm_on", false) ? "img/101_onoff_on.png" : "img/101_onoff_off.png";
    switch_->setNormalImage(image);
    switch_->setSelectedImage(image);
}

// The first refresh brings the picture in line with the store even if the tap is then refused.
// After an accepted toggle the state is read back again, so the screen shows what was stored, not
// an assumed new state.
void AlarmScene1::setAlarmOnOffCallBack() {
    reViewAlarmOnOffbtn();
    // At most one toggle per second.
    if (!tapAlarmSwitch(true)) return;
    reViewAlarmOnOffbtn();
    setAlarmLblButton();
}

void AlarmScene1::leaveTo(ScreenId id, float crossFade) {
    // A screen not built into this version leaves the overview working as it was.
    if (!kiraru::scenes::hasScreen(id)) return;
    // Done only after the check above: in the other order, an unavailable screen would leave this
    // one open with a figure that no longer reacts.
    removeTouchListener();
    showScreen(id, crossFade);
}

void AlarmScene1::removeTouchListener() {
    if (!touchListener_) return;
    stage::Director::getInstance()->getEventDispatcher().removeEventListener(touchListener_.get());
    touchListener_.reset();
}

// Page type 0 makes the editor load the daily alarm. schedule_id may still hold an old slot, but
// the editor does not read it on this page.
void AlarmScene1::setAlarmCallBack() {
    if (auto* st = settings()) st->setInt("page_type", 0);
    leaveTo(ScreenId::AlarmEditor, kiraru::scenes::kCrossFade);
}

// slot is the stored slot number, not the row on screen. An empty slot takes the same path: the
// editor finds time 0 there and starts from the current time.
void AlarmScene1::setSchedulerCallBack(int slot) {
    if (auto* st = settings()) {
        st->setInt("schedule_id", slot);
        st->setInt("page_type", 1);
    }
    leaveTo(ScreenId::AlarmEditor, kiraru::scenes::kCrossFade);
}

// Removing a schedule shifts the rows after it, and rows get their places only while the screen is
// built, so a new overview is opened. That one reads the slots during its init, which is why the
// deletion has to be finished by then.
void AlarmScene1::closeSCCallBack(int slot) {
    // Empties the slot and re-posts before the screen is rebuilt.
    deleteSchedule(slot);
    leaveTo(ScreenId::AlarmOverview, kiraru::scenes::kRebuildCrossFade);
}

// The figure is a direct child of this layer, so touch and bounding box are compared in the
// layer's coordinates. The loop stops at the first hit, so a second finger on the figure does not
// ask for the screen change again.
void AlarmScene1::onTouchesBegan(const std::vector<stage::Touch*>& touches) {
    for (stage::Touch* touch : touches) {
        const stage::Vec2 p = convertToNodeSpace(touch->getLocation());
        // The buttons of slot 1 carry the same tag value as the figure, but they sit deeper, in
        // menus inside the list's container, not among this layer's direct children.
        stage::Node* figure = getChildByTag(kFigureTag);
        if (figure && figure->getBoundingBox().containsPoint(p)) {
            leaveTo(ScreenId::Credits, kiraru::scenes::kCrossFade);
            return;
        }
    }
}

// Places a set slot by the index of its time in sortedTimes_. With slots 3, 7 and 9 at times 500,
// 200 and 900 the sorted list is 900, 500, 200 and n is 3: slot 7 has index 2 and gets row 3 - 2 =
// 1, slot 3 gets row 2 and slot 9 row 3. Slot 1, the first empty one, is shown in row 4; the other
// empty slots take the rows after it, hidden.
void AlarmScene1::createSchedulerScrollView() {
    const float W = layout_.w, H = layout_.h, s = s_;

    // The set times, latest first (an exchange sort, swapping when the earlier one is smaller).
    sortedTimes_.clear();
    for (int slot = 1; slot <= kScheduleSlots; ++slot) {
        const int t = static_cast<int>(readScheduleRecord(slot).time);
        // Time 0 marks an empty slot. The second pass below uses the same test; if the two
        // differed, n would no longer match the rows that are filled.
        if (t != 0) sortedTimes_.push_back(t);
    }
    for (size_t i = 0; i < sortedTimes_.size(); ++i) {
        for (size_t j = i + 1; j < sortedTimes_.size(); ++j) {
            if (sortedTimes_[i] < sortedTimes_[j]) std::swap(sortedTimes_[i], sortedTimes_[j]);
        }
    }
    const int n = static_cast<int>(sortedTimes_.size());

    // Wide screens get a shorter list further down.
    const bool wide = W / H > 0.65f;
    // The limit of 0.65 lies between the usual shapes: 3:4 gives 0.75 and takes the first values,
    // 9:16 gives about 0.56 and takes the second.
    const float margin = wide ? 50 : 20;
    const float viewHeight = wide ? 300 : 400;
    const float extra = wide ? 300 : 0;

    auto container = stage::Layer::create();
    container->setContentSize({2 * W * s, 3850 * s});
    container->setAnchorPoint({0.5f, 1});
    stage::Node* items = container.get();

    int emptyRows = 0;   // empty slots met so far: they take the rows after the set ones
    int emptyShown = 0;  // only the first empty slot is shown
    for (int slot = 1; slot <= kScheduleSlots; ++slot) {
        const int t = static_cast<int>(readScheduleRecord(slot).time);
        if (t != 0) {
            int c = 0;
            for (int i = 0; i < n; ++i) {
                if (sortedTimes_[static_cast<size_t>(i)] == t) c = i;
            }
            createSchedulerItem(items, slot, n - c, true, false);
        } else {
            ++emptyRows;
            createSchedulerItem(items, slot, n + emptyRows, false, emptyShown > 0);
            ++emptyShown;
        }
    }

    auto view = stage::ScrollView::create({2 * W * s, viewHeight}, std::move(container));
    view->setContentSize({2 * W * s, 3850 * s});
    view->setTouchEnabled(true);
    view->setAnchorPoint({0.5f, 1});
    view->setPosition(0, H / 2 - 2 * margin * s - 2 * viewHeight * s);
    // The offset is negative because the content is taller than the window: 0 + 800 - 3850 = -3050
    // s on a narrow screen, 300 + 600 - 3850 = -2950 s on a wide one.
    view->setContentOffset({0, (extra + 2 * viewHeight) * s - 3850 * s});
    addChild(std::move(view), 9990);
}

// Builds one row from separate children of the container, placed from the common point at. Rows
// run downwards 350 s apart: row 1 lies 90 s below the base height, row 2 lies 440 s below it. The
// buttons act on slot, while row decides only where they stand, so the two numbers must not be
// mixed up.
void AlarmScene1::createSchedulerItem(stage::Node* container, int slot, int row, bool set,
                                      bool hidden) {
    const float W = layout_.w, s = s_;
    const stage::Vec2 at{W / 2, (headerY_ + 2650) * s - ((row - 1) * 350 + 90) * s};

    stage::MenuItemImage* button = addButton(container, "img/100_button.png", at, s, 150, slot,
                                             [this, slot] { setSchedulerCallBack(slot); });
    stage::MenuItemImage* close =
        addButton(container, "img/fortune_btn_close.png", {at.x - 430 * s, at.y + s}, s, 149, slot,
                  [this, slot] { closeSCCallBack(slot); });

    const ScheduleRecord r = readScheduleRecord(slot);
    std::string text = "みせってい";
    if (set) {
        const stage::LocalTime lt = stage::Clock::toLocal(r.time);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d/%d/%d(%s) %02d:%02d", lt.year, lt.month, lt.day,
                      kWeekKanji[lt.weekday], lt.hour, lt.minute);
        text = buf;
    }
    const LabelStyle rowStyle{.size = 50, .shadow = Shadow{}, .scale = s};
    auto label = makeLabel(text, rowStyle);
    label->setPosition(at.x, at.y + kLabelLineOffset * s);
    stage::Label* rowLabel = container->addChild(std::move(label), 200);

    auto board = stage::Sprite::create("img/1002_bg_board.png");
    board->setPosition(at.x, at.y - 175 * s);
    board->setScale(1.2f * s, s / 3.5f);
    if (!set) board->setColor(kGray);
    // Copied now because board is moved into the container on the next line, and the message label
    // is still placed from this point.
    const stage::Vec2 boardAt = board->getPosition();
    stage::Sprite* boardNode = container->addChild(std::move(board), 100);

    auto message = makeLabel("　　", rowStyle);
    message->setPosition(boardAt.x, boardAt.y + kLabelLineOffset * s);
    if (!r.txt.empty()) {
        message->setString(r.txt);
        message->setColor(set ? kOrangeTint : kGray);
    }
    stage::Label* messageLabel = container->addChild(std::move(message), 200);

    // The caller passes hidden only for unset slots, so this line already covers the close button
    // and the block below can leave it out.
    if (!set) close->setVisible(false);
    if (hidden) {
        rowLabel->setVisible(false);
        button->setVisible(false);
        boardNode->setVisible(false);
        messageLabel->setVisible(false);
    }
}
