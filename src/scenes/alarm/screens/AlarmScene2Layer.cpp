/*
 * Edits either the daily alarm (page 0) or one schedule slot (page 1), as page_type and
 * schedule_id in the settings decide. init copies the stored values into members, builds the
 * widgets of that page and calls reViewScreen, which writes the members into them. The arrow,
 * snooze and weekday handlers change members and call it again; the voice list is redrawn
 * separately. Edits reach the records only through the save and reset buttons, so going back drops
 * them. page_ has to stay fixed after init, because the other page's widgets are not built.
 */
#include "scenes/alarm/screens/AlarmScene2Layer.h"

#include <algorithm>

#include "app/analytics/Analytics.h"
#include "data/VoiceManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Clock.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ScrollView.h"
#include "scenes/alarm/AlarmRecords.h"
#include "scenes/alarm/AlarmScene2.h"
#include "scenes/alarm/screens/AlarmPalette.h"
#include "scenes/alarm/screens/ClockDigits.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/common/Navigation.h"
#include "scenes/common/SceneWithLayer.h"
#include "scenes/common/ScreenTimer.h"
#include "scenes/help/ModalHelpLayer.h"

using kiraru::scenes::kWhite;
using kiraru::scenes::LabelStyle;
using kiraru::scenes::makeLabel;
using kiraru::scenes::ScreenId;
using kiraru::scenes::Shadow;

using namespace alarm_screens;  // the palette shared by both screens

namespace {

constexpr stage::Color4B kBrownDigit{183, 80, 38, 255};
constexpr stage::Color4B kBlack{0, 0, 0, 255};
constexpr stage::Color3B kTintWhite{255, 255, 255};
constexpr stage::Color3B kSaveTint{127, 255, 0};
constexpr const char* kListFont = "fonts/hiraginoMaru5ProW4.otf";
// A float holds 86400 exactly, but near 1.7 billion seconds its steps are 128 wide, so dateArrow
// turns the step into an integer before adding it to the time.
constexpr float kDaySeconds = 86400;

// Returns a reference, so callers need no null test: with no current store, one in memory is used.
// It is static and keeps what is written, so temp_txt can be stored by one method and read by
// another.
stage::SettingsStore& settings() {
    static std::unique_ptr<stage::SettingsStore> none = stage::SettingsStore::inMemory();
    stage::SettingsStore* s = stage::SettingsStore::current();
    return s ? *s : *none;
}

// A button in a menu of its own at z 150; its picture for normal and pressed.
stage::MenuItemImage* addButton(stage::Node* parent, const std::string& normal,
                                const std::string& pressed, stage::Vec2 at, float scale, int tag,
                                std::function<void()> onTap, int z = 150) {
    auto item = stage::MenuItemImage::create(
        normal, pressed, [onTap = std::move(onTap)](stage::MenuItem*) { onTap(); });
    item->setPosition(at);
    item->setScale(scale);
    item->setTag(tag);
    stage::MenuItemImage* handle = item.get();
    auto menu = stage::Menu::createWithItems(std::move(item));
    menu->setPosition(0, 0);
    parent->addChild(std::move(menu), z);
    return handle;
}

const LabelStyle& clockStyle() {
    static const LabelStyle style{.font = kClockFont,
                                  .size = 50,
                                  .outline = {kWhite, 4},
                                  .shadow = Shadow{{0, 0, 0, 50}, {4, -4}}};
    return style;
}

}  // namespace

std::unique_ptr<stage::Scene> AlarmScene2::createScene() {
    return kiraru::scenes::sceneWithLayer<AlarmScene2Layer>();
}

// A voice of status 0 shows only its number, so id 12 gives ぼいす12 and its line is not revealed.
// Other lines are shown whole up to kVoiceTextBytes. The limit counts bytes, not characters; a
// kana takes three in UTF-8.
std::string AlarmScene2Layer::voiceRowText(const std::string& line, int id, int status) {
    if (status == 0) return "ぼいす" + std::to_string(id);
    if (line.size() <= kVoiceTextBytes) return line;
    // The first 36 bytes, less a character the cut would split.
    size_t cut = kVoiceTextBytes + 1;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    // Bytes of the form 10xxxxxx continue a character. If the cut fell on the third byte of a
    // kana, the loop has gone back two steps to its first byte, and the whole kana is left out.
    // line[cut] stays readable because the line is longer than kVoiceTextBytes and a string may be
    // read at its size.
    return line.substr(0, cut) + "…";
}

// Loading comes first because the builders depend on page_ and voice_; reViewScreen comes after
// them because it writes through the pointers they set. On page 1 loadUserDfault leaves week_
// alone, so it stays full from the preset and the second step does nothing.
bool AlarmScene2Layer::init() {
    reportScreenView(kScreenName);
    layout_ = kiraru::scenes::ScreenLayout::measure();
    s_ = layout_.r;  // w / 1242

    // 1. Preset, then the record.
    week_.fill(true);
    page_ = 0;
    slot_ = 0;
    count_ = 1;
    interval_ = 9;
    loadUserDfault();
    // 2. A record without a day rings today.
    if (std::none_of(week_.begin(), week_.end(), [](bool on) { return on; })) {
        week_[static_cast<size_t>(stage::Clock::shared().local().weekday)] = true;
    }
    // 3.
    if (voice_ == 0) voice_ = 1;
    if (page_ == 0 && hour_ == 0) hour_ = 7;

    // 4.
    voiceIds_ = VoiceManager::getTypeIds(7);
    buildBoards();
    buildClock();
    if (page_ == 1) buildDate();
    buildSnooze();
    buildButtons();
    setVoiceSprite();
    if (page_ == 0) {
        buildWeekdays();
    } else {
        buildMessage();
    }
    reViewScreen();

    kiraru::scenes::startScreenTimer(this);
    schedule([this](float) { slide_.tick(); }, 1.0f / 60.0f, "modal");
    return true;
}

// Called for loading and again for saving. With schedule_id 0 and only slots 1 and 2 set, both
// calls give 3, as slot 3 stays empty until the save. When no slot is empty the result is 1.
int AlarmScene2Layer::currentSlot() const {
    const int slot = settings().getInt("schedule_id", 0);
    if (slot >= 1 && slot <= kScheduleSlots) return slot;
    // A slot number outside 1-10 names no slot the scheduling reads: take the first empty one
    // rather than save a schedule that would never ring.
    for (int n = 1; n <= kScheduleSlots; ++n) {
        if (readScheduleRecord(n).time == 0) return n;
    }
    return 1;
}

void AlarmScene2Layer::loadUserDfault() {
    auto& st = settings();
    page_ = st.getInt("page_type", 0) == 1 ? 1 : 0;
    if (page_ == 0) {
        const AlarmRecord r = readAlarmRecord();
        hour_ = r.hour;
        minute_ = r.min;
        voice_ = r.voice;
        voiceRow_ = r.voiceIdx;
        week_ = r.week;
        count_ = st.getInt("alarm_snooz_count", 1);
        interval_ = st.getInt("alarm_snooz_interval", 9);
        return;
    }
    slot_ = currentSlot();
    const std::string n = std::to_string(slot_);
    culcTimeSchedule(st.getInt("schedule_time_" + n, 0));
    voice_ = st.getInt("schedule_voice_" + n, 0);
    voiceRow_ = st.getInt("schedule_voice_idx_" + n, 0);
    // The message travels through temp_txt: it is put there now and buildMessage reads it once the
    // edit box exists, so loading has to run before building.
    st.setString("temp_txt", st.getString("schedule_txt_" + n, ""));
    count_ = st.getInt("schedule_snooz_count_" + n, 1);
    interval_ = st.getInt("schedule_snooz_interval_" + n, 9);
}

// On page 1 scheduleTime_ is what gets saved and the five fields are only derived from it for
// display, so a change to hour_ or day_ alone would be lost. Time 0 means an empty slot and is
// replaced by the current time.
void AlarmScene2Layer::culcTimeSchedule(std::int64_t t) {
    scheduleTime_ = t != 0 ? t : stage::Clock::shared().now();
    const stage::LocalTime lt = stage::Clock::toLocal(scheduleTime_);
    year_ = lt.year;
    month_ = lt.month;
    day_ = lt.day;
    hour_ = lt.hour;
    minute_ = lt.minute;
}

void AlarmScene2Layer::buildBoards() {
    const float W = layout_.w, H = layout_.h, ox = layout_.ox, oy = layout_.oy, s = s_;
    auto board = stage::Sprite::create("img/1003_txt_board.png");
    board->setPosition(W / 2 + ox, H / 2 + oy);
    board->setScale(2 * s);
    addChild(std::move(board), 0, 101);

    auto timeBoard = stage::Sprite::create("img/1006_time_board.png");
    timeBoard->setAnchorPoint({0.5f, 1});
    timeBoard->setPosition(W / 2 + ox, H - 10 * s);
    timeBoard->setScale(1.45f * s);
    addChild(std::move(timeBoard), 0, 102);

    auto back = stage::Sprite::create("img/1002_bg_board.png");
    back->setPosition(W / 2, H / 2);
    back->setScale(1.2f * s, 1.8f * s);
    addChild(std::move(back), 100);
}

// The counter d skips the colon, so labels 0, 1, 3 and 4 become clock_[0] to clock_[3]. In the
// overview the array also holds the colon, so its indexes differ from these.
void AlarmScene2Layer::buildClock() {
    const float W = layout_.w, H = layout_.h, s = s_;
    // Page 0 at the centre; page 1 beside the date.
    const float x = W / 2 + (page_ == 0 ? 0 : 300) * s;
    const float y = H - 230 * s;
    const float digitX[5] = {-120, -60, 0, 60, 120};
    const stage::Color4B color[5] = {kOrange, kRed, kBrownDigit, kOrange, kRed};
    LabelStyle style = clockStyle();
    style.scale = 2 * s;
    for (int i = 0, d = 0; i < 5; ++i) {
        style.color = color[i];
        auto label = makeLabel(i == 2 ? ":" : "", style);
        label->setPosition(x + digitX[i] * s, y);
        stage::Label* handle = addChild(std::move(label), 200);
        if (i != 2) clock_[d++] = handle;
    }
    // Tags 1-4: minute up, minute down, hour up, hour down.
    const struct {
        int tag;
        float dx, dy;
        bool down;
    } arrows[4] = {
        {1, 170, 130, false}, {2, 170, -130, true}, {3, -170, 130, false}, {4, -170, -130, true}};
    // The offsets put the minute arrows on the right and the hour arrows on the left. The tag is
    // copied into the lambda because arrows is a local array that is gone by the time of a tap.
    for (const auto& a : arrows) {
        auto* item = addButton(this, "img/9001_arrow.png", "img/9002_arrow_tap.png",
                               {x + a.dx * s, y + a.dy * s}, s, a.tag,
                               [this, tag = a.tag] { timeArrow(tag); });
        if (a.down) item->setRotation(180);
    }
}

// Same layout as the clock, whose centre lies 600 s further right on this page. date_ holds month
// tens, month units, day tens and day units; the year is tracked in year_ but not shown.
void AlarmScene2Layer::buildDate() {
    const float W = layout_.w, H = layout_.h, s = s_;
    const float x = W / 2 - 300 * s;
    const float y = H - 230 * s;
    const float digitX[5] = {-120, -60, 0, 60, 120};
    const stage::Color4B color[5] = {kRed, kOrange, kBrownDigit, kRed, kOrange};
    LabelStyle style = clockStyle();
    style.scale = 2 * s;
    for (int i = 0, d = 0; i < 5; ++i) {
        style.color = color[i];
        auto label = makeLabel(i == 2 ? "/" : "", style);
        label->setPosition(x + digitX[i] * s, y);
        stage::Label* handle = addChild(std::move(label), 200);
        if (i != 2) date_[d++] = handle;
    }
    // Tag 1 the next day (above), tag 2 the day before (below, turned over).
    addButton(this, "img/9001_arrow.png", "img/9002_arrow_tap.png", {x, y + 130 * s}, s, 1,
              [this] { dateArrow(1); });
    auto* down = addButton(this, "img/9001_arrow.png", "img/9002_arrow_tap.png", {x, y - 130 * s},
                           s, 2, [this] { dateArrow(2); });
    down->setRotation(180);
}

void AlarmScene2Layer::buildSnooze() {
    const float W = layout_.w, H = layout_.h;
    const float y = 0.72f * H;
    const float countX = W / 2 - 229;
    const float intervalX = W / 2 + 68;
    addButton(this, "img/sn_btn_l1.png", "img/sn_btn_l2.png", {countX, y}, 0.5f,
              stage::Node::kInvalidTag, [this] { snoozeCount(-1); });
    addButton(this, "img/sn_btn_r1.png", "img/sn_btn_r2.png", {countX + 170, y}, 0.5f,
              stage::Node::kInvalidTag, [this] { snoozeCount(+1); });
    // The interval's arrows, number and unit are kept in members because reViewScreen dims them at
    // a count of 1. The count's own arrows stay active and need no handle.
    intervalButtons_[0] = addButton(this, "img/sn_btn_l1.png", "img/sn_btn_l2.png", {intervalX, y},
                                    0.5f, stage::Node::kInvalidTag, [this] { snoozeInterval(-1); });
    intervalButtons_[1] =
        addButton(this, "img/sn_btn_r1.png", "img/sn_btn_r2.png", {intervalX + 170, y}, 0.5f,
                  stage::Node::kInvalidTag, [this] { snoozeInterval(+1); });

    const LabelStyle text{
        .size = 55, .color = kBlack, .outline = {kWhite, 6}, .letterSpacing = 6, .scale = 0.5f};
    auto count = makeLabel("", text);
    count->setPosition(countX + 90, y + 18);
    countLabel_ = addChild(std::move(count), 200);
    auto wake = makeLabel("おこす", text);
    wake->setPosition(countX + 87.5f, y - 18);
    addChild(std::move(wake), 200);
    auto interval = makeLabel("", text);
    interval->setPosition(intervalX + 90, y + 18);
    intervalLabel_ = addChild(std::move(interval), 200);
    auto every = makeLabel("おき", text);
    every->setPosition(intervalX + 87.5f, y - 18);
    intervalUnit_ = addChild(std::move(every), 200);

    auto separator = stage::Sprite::create("img/alarm_snooz_separater.png");
    separator->setRotation(90);
    separator->setScale(0.2f);
    separator->setOpacity(80);
    separator->setColor(kGray);
    separator->setPosition(W / 2 + 1, 0.72f * H);
    addChild(std::move(separator), 300);
}

// weekdayButtons_ and weekdayOn_ are indexed by weekday number, Sunday 0, although the row starts
// with Monday. reViewScreen and weekdayTapped rely on that index; the order on screen matters only
// in items.
void AlarmScene2Layer::buildWeekdays() {
    const float W = layout_.w, H = layout_.h, s = s_;
    auto title =
        makeLabel("ようびせってい",
                  {.size = 30, .outline = {kTitleOutline, 3}, .letterSpacing = 10, .scale = 1.1f});
    title->setPosition(W / 2, 0.29f * H);
    addChild(std::move(title), 200);

    // Monday to Saturday, then Sunday, side by side around the row's centre (5 points apart).
    constexpr int kOrder[7] = {1, 2, 3, 4, 5, 6, 0};
    constexpr const char* kNames[7] = {"日", "月", "火", "水", "木", "金", "土"};
    constexpr float kPadding = 5;
    const stage::Vec2 row{W / 2, 0.29f * H - 80};
    auto menu = stage::Menu::create();
    menu->setPosition(row);
    std::vector<stage::MenuItemImage*> items;
    // Starts at minus one gap, since seven buttons have six gaps between them. With buttons 40
    // wide the total is -5 + 7 x 45 = 310, so the second loop starts at -155 and puts the first
    // centre at -135 and the last at 135.
    float total = -kPadding;
    for (int w : kOrder) {
        auto item = stage::MenuItemImage::create("img/9003_weekday.png", "img/9003_weekday.png",
                                                 [this, w](stage::MenuItem*) { weekdayTapped(w); });
        item->setScale(1.25f * s);
        item->setTag(w);
        total += item->getContentSize().width * item->getScaleX() + kPadding;
        weekdayButtons_[static_cast<size_t>(w)] = item.get();
        items.push_back(item.get());
        menu->addChild(std::move(item));
    }
    float x = -total / 2;
    for (auto* item : items) {
        const float width = item->getContentSize().width * item->getScaleX();
        item->setPosition(x + width / 2, 0);
        x += width + kPadding;
    }
    addChild(std::move(menu), 150);
    for (int w : kOrder) {
        // Button positions count from the menu, but the labels are children of the layer, so row
        // is added to reach the same spot.
        const stage::Vec2 at = row + weekdayButtons_[static_cast<size_t>(w)]->getPosition();
        auto name = makeLabel(kNames[w], {.size = 50, .shadow = Shadow{}, .scale = s});
        name->setPosition(at);
        addChild(std::move(name), 200);
        auto on =
            makeLabel("ON", {.size = 40, .color = kWhite, .outline = {kBlack, 3}, .scale = s});
        on->setPosition(at.x, at.y + 50);
        on->setVisible(false);
        weekdayOn_[static_cast<size_t>(w)] = addChild(std::move(on), 200);
    }

    everyDay_ = addButton(this, "img/100_button.png", "img/100_button.png", {W / 2, row.y - 75},
                          0.8f * s, stage::Node::kInvalidTag, [this] { everyDay(); });
    auto label = makeLabel("まいにち", {.size = 50});
    label->setPosition(W / 2, row.y - 75);
    addChild(std::move(label), 200);
}

// Runs only for a schedule, which is why the users of message_ test it first. Typed text is not
// copied into a member; scheduleRecord reads it from the box when saving.
void AlarmScene2Layer::buildMessage() {
    const float W = layout_.w, H = layout_.h, s = s_;
    auto title = makeLabel("めっせーじ", {.size = 30, .shadow = Shadow{}, .scale = 2 * s});
    title->setPosition(W / 2, 0.28f * H);
    addChild(std::move(title), 200);

    auto box = stage::EditBox::create({1025 * s, 100 * s}, "img/9001_bg_edit_box.png");
    box->setAnchorPoint({0.5f, 0.5f});
    box->setPosition(W / 2, 0.28f * H - 50);
    box->setFont(kListFont, 50 * s);
    box->setFontColor(kBlack);
    box->setMaxLength(kMessageMaxLength);
    box->setPlaceHolder(std::to_string(kMessageMaxLength) + "もじまでにゅうりょくできます。");
    box->setText(settings().getString("temp_txt", ""));
    box->setInputMode(stage::EditBox::InputMode::SingleLine);
    box->setReturnType(stage::EditBox::ReturnType::Done);
    message_ = addChild(std::move(box), 200);
}

// The three bottom buttons end differently: the left one leaves without saving, the middle one
// resets and stays here, the right one saves and leaves. Their labels are separate children at z
// 200, above the buttons' 150.
void AlarmScene2Layer::buildButtons() {
    const float W = layout_.w, H = layout_.h, s = s_;
    addButton(this, "img/1007_help.png", "img/1007_help.png", {W - 120 * s, H / 2 + 150}, 0.9f * s,
              stage::Node::kInvalidTag, [this] { helpCallback(); });
    addButton(this, "img/06_back.png", "img/06_back.png", {120 * s, 120 * s}, s,
              stage::Node::kInvalidTag, [this] { backCallback(); });

    const LabelStyle label{.size = 50, .shadow = Shadow{}, .scale = s};
    addButton(this, "img/101_button.png", "img/101_button.png", {W / 2, 120 * s}, 0.7f * s,
              stage::Node::kInvalidTag, [this] { resetCallback(); });
    auto reset = makeLabel("やめた！", label);
    reset->setPosition(W / 2, 120 * s);
    addChild(std::move(reset), 200);

    auto* save =
        addButton(this, "img/101_button.png", "img/101_button.png", {W / 2 + 400 * s, 120 * s},
                  0.7f * s, stage::Node::kInvalidTag, [this] { setTimerCallback(); });
    save->setColor(kSaveTint);
    auto saveLabel = makeLabel("きめた！", label);
    saveLabel->setPosition(W / 2 + 400 * s, 120 * s);
    addChild(std::move(saveLabel), 200);
}

// Ten voices give a content height of 210 + 9 x 150 = 1560 s. n is a float, so for an empty list n
// - 1 is -1, where an unsigned size would wrap round to a huge number.
void AlarmScene2Layer::setVoiceSprite() {
    const float W = layout_.w, H = layout_.h, s = s_;
    const auto n = static_cast<float>(voiceIds_.size());
    listWidth_ = 710 * s;
    contentHeight_ = 210 * s + 150 * s * (n - 1);

    // A stored voice missing from the list gives way to the first one with status 2 or more, which
    // are the ones that can be ticked. If there is none, voice_ keeps its value and no row shows a
    // tick.
    if (std::find(voiceIds_.begin(), voiceIds_.end(), voice_) == voiceIds_.end()) {
        for (int id : voiceIds_) {
            if (VoiceManager::getVoiceStatus(id) >= 2) {
                voice_ = id;
                break;
            }
        }
    }

    auto view = stage::ScrollView::create({710 * s, 605 * s});  // 110 s x 5.5 rows
    view->setContentSize({listWidth_, contentHeight_});
    view->setPosition(W / 4.625f, H / 2 - 150);
    voiceList_ = addChild(std::move(view), 1000);
    // Needs voiceList_, set just above. The offset that follows moves by 150 s per row: with ten
    // voices row 0 gives 605 - 1560 = -955 s, the top of the list, and row 6 gives -55 s, almost
    // the bottom.
    reDrawLayerContent();
    // The chosen row first.
    voiceList_->setContentOffset(
        {0, static_cast<float>(voiceRow_) * 150 * s - (contentHeight_ - 605 * s)});
}

// Discards the rows and builds them again from voice_ and the current statuses. The scroll offset
// is not set here, so ticking a voice does not send the list back to the stored row. y grows
// upwards, so row i is centred 55 s + i x 150 s below the content's top.
void AlarmScene2Layer::reDrawLayerContent() {
    const float s = s_;
    stage::Node* container = voiceList_->getContainer();
    container->removeAllChildren();
    for (size_t i = 0; i < voiceIds_.size(); ++i) {
        const int id = voiceIds_[i];
        const int status = VoiceManager::getVoiceStatus(id);
        const float y = contentHeight_ - 55 * s - static_cast<float>(i) * 150 * s;

        auto bg = stage::Sprite::create("img/100_button.png");
        bg->setPosition(listWidth_ / 2, y);
        bg->setOpacity(30);
        bg->setScale(s);
        container->addChild(std::move(bg));

        // The chosen voice is tested first and shows the tick whatever its status. Of the others,
        // status 0 and 1 show the lock and 2 or more an empty box. In this list status 1 differs
        // from 0 only in its text, which is the line instead of a number.
        const char* image = id == voice_ ? "img/9008_chechbox_on.png"
                            : status < 2 ? "img/9006_lock.png"
                                         : "img/9009_checkbox.png";
        auto check = stage::MenuItemImage::create(
            image, image,
            [this, row = static_cast<int>(i)](stage::MenuItem*) { voiceChecked(row); });
        check->setPosition(listWidth_ / 2 + 300 * s, y);
        check->setScale(0.7f * s);
        check->setTag(static_cast<int>(i));
        if (status < 2) check->setEnabled(false);
        auto menu = stage::Menu::createWithItems(std::move(check));
        menu->setPosition(0, 0);
        menu->setOpacity(125);
        container->addChild(std::move(menu));

        auto text = makeLabel(voiceRowText(VoiceManager::getVoiceTxt(id), id, status),
                              {.font = kListFont,
                               .size = 35,
                               .outline = {kBlack, 4},
                               .letterSpacing = 8,
                               .anchor = {0, 0.5f},
                               .scale = s,
                               .maxLineWidth = 500});
        text->setPosition(listWidth_ / 2 - 250 * s, y);
        container->addChild(std::move(text));
    }
}

void AlarmScene2Layer::reViewScreen() {
    clock_[0]->setString(alarm_screens::tensDigit(hour_));
    clock_[1]->setString(alarm_screens::unitsDigit(hour_));
    clock_[2]->setString(alarm_screens::tensDigit(minute_));
    clock_[3]->setString(alarm_screens::unitsDigit(minute_));

    countLabel_->setString(std::to_string(count_) + "回");
    intervalLabel_->setString(std::to_string(interval_) + "分");
    // One notification has no interval.
    const bool repeats = count_ != 1;
    // At a count of 1 the interval is dimmed and its arrows are disabled, but interval_ keeps its
    // value and is still saved.
    const uint8_t opacity = repeats ? 255 : 125;
    for (auto* b : intervalButtons_) {
        b->setEnabled(repeats);
        b->setOpacity(opacity);
    }
    intervalLabel_->setOpacity(opacity);
    intervalUnit_->setOpacity(opacity);

    if (page_ == 1) {
        date_[0]->setString(alarm_screens::tensDigit(month_));
        date_[1]->setString(alarm_screens::unitsDigit(month_));
        date_[2]->setString(alarm_screens::tensDigit(day_));
        date_[3]->setString(alarm_screens::unitsDigit(day_));
        // The weekday widgets are built only on page 0, so the schedule page has to leave before
        // they are touched.
        return;
    }
    for (size_t w = 0; w < 7; ++w) {
        weekdayButtons_[w]->setColor(week_[w] ? kTintWhite : kGray);
        weekdayOn_[w]->setVisible(week_[w]);
    }
    const bool all = std::all_of(week_.begin(), week_.end(), [](bool on) { return on; });
    everyDay_->setColor(all ? kTintWhite : kGray);
}

// On the alarm page 7:59 plus a minute gives 7:00. On a schedule the arrow moves the whole time,
// so 23:59 plus a minute becomes 0:00 of the next day and the date digits follow.
void AlarmScene2Layer::timeArrow(int tag) {
    if (page_ == 0) {
        // Each field wraps on its own; minutes do not carry into hours.
        if (tag == 1) minute_ = minute_ + 1 > 59 ? 0 : minute_ + 1;
        if (tag == 2) minute_ = minute_ - 1 < 0 ? 59 : minute_ - 1;
        if (tag == 3) hour_ = hour_ + 1 > 23 ? 0 : hour_ + 1;
        if (tag == 4) hour_ = hour_ - 1 < 0 ? 23 : hour_ - 1;
    } else {
        // The tag is the index, with entry 0 as filler; the range check on the next line keeps
        // other tags from reading past the array.
        const std::int64_t step[5] = {0, 60, -60, 3600, -3600};
        if (tag >= 1 && tag <= 4) culcTimeSchedule(scheduleTime_ + step[tag]);
    }
    reViewScreen();
}

// Month and year ends need no code of their own: the seconds of one day are added to the time and
// culcTimeSchedule derives the fields, so the 31st is followed by the 1st of the next month.
void AlarmScene2Layer::dateArrow(int tag) {
    culcTimeSchedule(scheduleTime_ +
                     static_cast<std::int64_t>(tag == 1 ? kDaySeconds : -kDaySeconds));
    reViewScreen();
}

// Stops at the ends instead of wrapping: at 15 another tap up keeps 15. A stored count outside 1
// to 15 comes back into range at the first tap.
void AlarmScene2Layer::snoozeCount(int delta) {
    count_ = std::clamp(count_ + delta, 1, 15);
    reViewScreen();
}

void AlarmScene2Layer::snoozeInterval(int delta) {
    interval_ = std::clamp(interval_ + delta, 1, 10);
    reViewScreen();
}

// flag refers into week_, so setting it to true undoes the flip. With only Tuesday chosen, a tap
// on Tuesday changes nothing.
void AlarmScene2Layer::weekdayTapped(int weekday) {
    auto& flag = week_[static_cast<size_t>(weekday)];
    flag = !flag;
    // The last chosen day stays chosen.
    if (std::none_of(week_.begin(), week_.end(), [](bool on) { return on; })) flag = true;
    reViewScreen();
}

// From a full week it goes to today alone, from anything less to the full week. Today is kept so
// that the week does not become empty, the same rule weekdayTapped follows.
void AlarmScene2Layer::everyDay() {
    if (std::all_of(week_.begin(), week_.end(), [](bool on) { return on; })) {
        week_.fill(false);
        week_[static_cast<size_t>(stage::Clock::shared().local().weekday)] = true;
    } else {
        week_.fill(true);
    }
    reViewScreen();
}

// voice_ takes the voice's id, while voiceRow_ can differ from the tapped row: with ten voices a
// tap on row 8 stores 6. With fewer than four voices n - 4 is negative and the max makes it 0.
// setVoiceSprite applies the position when the editor is next built.
void AlarmScene2Layer::voiceChecked(int row) {
    const int n = static_cast<int>(voiceIds_.size());
    if (row < 0 || row >= n) return;
    voice_ = voiceIds_[static_cast<size_t>(row)];
    // The row is the list's scroll position: at most n - 4, so the last rows stay in view.
    voiceRow_ = std::max(0, std::min(row, n - 4));
    reDrawLayerContent();
}

AlarmRecord AlarmScene2Layer::alarmRecord() const {
    return {.hour = hour_,
            .min = minute_,
            .voice = voice_,
            .voiceIdx = voiceRow_,
            .week = week_,
            .snoozCount = count_,
            .snoozInterval = interval_};
}

ScheduleRecord AlarmScene2Layer::scheduleRecord() const {
    return {.time = scheduleTime_,
            .voice = voice_,
            .voiceIdx = voiceRow_,
            .txt = message_ ? message_->getText() : std::string(),
            .snoozCount = count_,
            .snoozInterval = interval_};
}

// Only stores the record. Its caller resetCallback does the re-posting itself, while the save
// button goes through saveAlarmFromEditor or saveScheduleFromEditor instead.
void AlarmScene2Layer::saveUserDfault() {
    if (page_ == 0) {
        saveAlarmRecord(alarmRecord());
    } else {
        slot_ = currentSlot();
        saveScheduleRecord(slot_, scheduleRecord());
    }
}

// The volume is set first because the sound is played during the save. The record is collected
// before the screen change, while the edit box still exists.
void AlarmScene2Layer::setTimerCallback() {
    if (auto* audio = stage::AudioOutput::current()) audio->setEffectsVolume(1.0f);
    // The record, the re-posting (saving the alarm page switches the alarm on; a schedule
    // keeps the switch as it is) and the "set" sound, as kiraru-ctl saves them too.
    if (page_ == 0) {
        saveAlarmFromEditor(alarmRecord());
    } else {
        slot_ = currentSlot();
        saveScheduleFromEditor(slot_, scheduleRecord());
    }
    kiraru::scenes::showScreen(ScreenId::AlarmOverview, kiraru::scenes::kCrossFade);
}

void AlarmScene2Layer::resetCallback() {
    count_ = 1;
    interval_ = 9;
    if (page_ == 1) {
        // Set directly, not through culcTimeSchedule, which would turn 0 into the current time.
        // The slot has to be saved with time 0 to count as empty, so the call that brings the
        // current time back comes after the save.
        scheduleTime_ = 0;
        voice_ = 1;
        voiceRow_ = 0;
        if (message_) message_->setText("");
    } else {
        // The record is stored without a day; when the editor is next opened, the second step of
        // init selects that day's weekday.
        week_.fill(false);
        hour_ = 7;
        minute_ = 0;
        voice_ = 1;
        voiceRow_ = 0;
        // Has to come before setAlermSchedule below, which is given the switch state read back
        // from the store. Resetting a schedule leaves the switch as it was.
        settings().setBool("alarm_on", false);
    }
    saveUserDfault();
    AlarmScene2::setAlermSchedule(settings().getBool("alarm_on", false));
    // The emptied slot shows the current time again.
    if (page_ == 1) culcTimeSchedule(0);
    // reViewScreen does not cover the voice list, so the tick for the reset voice_ needs this
    // separate redraw.
    reDrawLayerContent();
    reViewScreen();
}

void AlarmScene2Layer::backCallback() {
    kiraru::scenes::showScreen(ScreenId::AlarmOverview, kiraru::scenes::kCrossFade);
}

// The help type is 1 for the daily alarm and 2 for a schedule, stored before the layer is created.
// At z 1100 the layer lies above the voice list at 1000. slide_ is only started here; the "modal"
// schedule set up in init advances it about 60 times a second.
void AlarmScene2Layer::helpCallback() {
    settings().setInt("modal_help_type", page_ == 0 ? 1 : 2);
    auto help = ModalHelpLayer::create();
    stage::Node* modal = addChild(std::move(help), 1100);
    if (auto* audio = stage::AudioOutput::current()) {
        audio->setEffectsVolume(1.0f);
        audio->playEffect("se/pow.mp3");
    }
    slide_.start(modal, layout_.ox, layout_.oy);
}
