/*
 * Builds the home screen and keeps it current from two timers. The one-second timer writes the
 * clock; the faster one applies the care rules, redraws the food slots and the EXP meter, and
 * steps the fortune slide and both banners. Character and slot values live in the saved settings,
 * not in members, so a tap on a bun goes through care_ and the redraw then reads the settings
 * again. Care start-up has to precede the building of the nodes, and the labels are filled only
 * once built_ is set. Leaving gives up the character before the next screen is shown.
 */
#include "scenes/home/screen/SampleScene.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/analytics/Analytics.h"
#include "app/constants/Constants.h"
#include "character/CharaManager.h"
#include "character/CharaView.h"
#include "data/VoiceManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Clock.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ParticleSystemNode.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/common/SceneWithLayer.h"
#include "scenes/common/ScreenTimer.h"
#include "scenes/home/fortune/ModalFortuneTellingLayer.h"
#include "scenes/home/screen/FoodCountdown.h"

using kiraru::scenes::BannerAnimation;
using kiraru::scenes::kBrown;
using kiraru::scenes::kWhite;
using kiraru::scenes::LabelStyle;
using kiraru::scenes::makeLabel;
using kiraru::scenes::ScreenId;

namespace {

constexpr const char* kFont = "fonts/Changa-Medium.ttf";
constexpr stage::Color4B kOchre{148, 119, 40, 255};
constexpr stage::Color4B kAmber{243, 152, 0, 255};
constexpr stage::Color4B kRedOrange{233, 83, 33, 255};
constexpr stage::Color4B kOrange{234, 85, 32, 255};
const kiraru::scenes::Shadow kClockShadow{{0, 0, 0, 50}, {4, -4}};

constexpr const char* kWeekdays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

constexpr const char* kEye = "img/sample_scene_eye.png";
constexpr const char* kBlind = "img/sample_scene_blind.png";

// The result can be null, so every use in this file tests it. charaInt and slotInt then report 0,
// which reads as no EXP and as an empty slot.
stage::SettingsStore* settings() {
    return stage::SettingsStore::current();
}

int64_t now() {
    return stage::Clock::shared().now();
}

int charaInt(const char* text) {
    auto* s = settings();
    return s ? s->getInt(VoiceManager::getCharaStatusKey(text)) : 0;
}

// Slots count from 1 in the keys: prefix "food_status_" with k = 3 reads "food_status_3".
int slotInt(const char* prefix, int k) {
    auto* s = settings();
    return s ? s->getInt(prefix + std::to_string(k)) : 0;
}

// Sets the effects volume to full before each sound and leaves it there. Without an audio output
// the call does nothing.
void playEffectFull(const std::string& file) {
    if (auto* audio = stage::AudioOutput::current()) {
        audio->setEffectsVolume(1.0f);
        audio->playEffect(file);
    }
}

// "img/1000_bg_savanna_m.png": the clothes' set and the time of day.
std::string backgroundImage(int clothes, int hour) {
    const char* set = clothes == 1 ? "1000" : clothes == 2 ? "2000" : "";
    // Hours 18 to 23 and 0 to 5 match none of the tests and take the last suffix. Clothes 2 at
    // 17:30 gives "img/2000_bg_savanna_e.png".
    const char* part = hour >= 6 && hour <= 9     ? "_m.png"
                       : hour >= 10 && hour <= 16 ? ".png"
                       : hour == 17               ? "_e.png"
                                                  : "_n.png";
    return std::string("img/") + set + "_bg_savanna" + part;
}

void setText(stage::Label* label, const std::string& text) {
    // Setting a label lays it out again; the slots refresh every frame.
    if (label->getString() != text) label->setString(text);
}

}  // namespace

// ---- layout ----

SampleScene::Layout SampleScene::Layout::measure() {
    // r and rh are both 1 on a 1242 by 2208 screen. Most sizes and offsets use r in both
    // directions, so pictures keep their proportions; rh serves vertical distances that follow the
    // screen height.
    Layout l;
    l.screen = kiraru::scenes::ScreenLayout::measure();
    const float w = l.screen.w, h = l.screen.h;
    l.r = w / 1242;
    l.rh = h / 2208;
    l.top = h - 120 * l.r;
    l.xb = w - 120 * l.r - 900 * l.r;
    l.bottomY = 145 * l.r;
    l.clock = {0.72f * w, 350 * l.r};
    return l;
}

// Two rows of five share the same columns. At r = 1 xb is 222, so slots 1 and 6 are at x 402 and
// slots 5 and 10 at 1122, which is 120 from the right edge.
float SampleScene::Layout::mkX(int k) const {
    return static_cast<float>(k <= 5 ? k : k - 5) * 180 * r + xb;
}

float SampleScene::Layout::mkY(int k) const {
    return k >= 6 ? top - 130 * r : top;
}

// Spreads five buttons evenly between margins of 140. On a width of 1242 they stand 240.5 apart,
// from x 140 for button 0 to 1102 for button 4.
float SampleScene::Layout::bottomX(int i) const {
    return 140 * r + static_cast<float>(i) * (screen.w - 280 * r) / 4;
}

// ---- building ----

SampleScene::SampleScene()
    : care_(this), levelUp_(BannerAnimation::kLevelUp), bonus_(BannerAnimation::kBonus) {}

SampleScene::~SampleScene() = default;

std::unique_ptr<stage::Scene> SampleScene::createScene() {
    return kiraru::scenes::sceneWithLayer<SampleScene>();
}

bool SampleScene::init() {
    // 1. Screen view.
    reportScreenView("Main Scene");
    // 2. The character's motions draw their voices from the voice list.
    if (auto* s = settings()) {
        s->setBool("debug_mood", false);
        s->setBool("csv_mood", true);
    }
    // 3. Care start-up: drain clock, first boot, the character's values stored.
    care_.startUp();
    // 4. Nodes.
    layout_ = Layout::measure();
    buildNodes();
    // 5. A notification that opened the app has been seen.
    if (auto* s = settings(); s && s->getInt("android_noti_flg") != 0)
        s->setInt("android_noti_flg", 0);
    // 6. Timers, then the labels.
    schedule([this](float) { clockTick(); }, 1.0f, "clock");
    // Both timers are set up after buildNodes because their ticks write to the node pointers
    // stored there.
    schedule([this](float) { mainLoop(); }, 0.01666f, "main");
    // Must come before reViewScreen, which returns at once while this is false. That guard keeps
    // an earlier call away from labels that do not exist yet.
    built_ = true;
    reViewScreen();
    return true;
}

// The scene owns the nodes; the members keep plain pointers to them. The z values form layers: 0
// background and character, 1 slot menus and most buttons, 100 and 101 plates and meter, 200
// labels, 300 particles, 500 the fortune panel, 900 the banners. A new node needs a value that
// fits this order.
void SampleScene::buildNodes() {
    const Layout& L = layout_;
    const float w = L.screen.w, h = L.screen.h, ox = L.screen.ox, oy = L.screen.oy;
    const float r = L.r, rh = L.rh, top = L.top;

    // 1. Background: clothes and time of day, chosen once.
    const int hour = stage::Clock::shared().local().hour;
    auto bg = stage::Sprite::create(
        backgroundImage(VoiceManager::getClothesId(VoiceManager::getCharaId()), hour));
    bg->setPosition(ox + w / 2, oy + h / 2);
    bg->setScale(1.34f * r);
    addChild(std::move(bg), 0);

    // 2. Hunger plate.
    auto hunger = stage::Sprite::create("img/sample_scene_hunger.png");
    hunger->setPosition(150 * r, top - 50 * r);
    hunger->setScale(1.25f * r);
    hunger_ = addChild(std::move(hunger), 100);

    // 3. HP label.
    auto hp = makeLabel("", {.font = kFont,
                             .size = 52,
                             .color = kWhite,
                             .outline = {kBrown, 8},
                             .letterSpacing = 14,
                             .scale = r});
    hp->setPosition(hunger_->getPosition() + stage::Vec2{7 * r, -30 * r});
    hpLabel_ = addChild(std::move(hp), 200);

    // 4. Level plate, anchored middle-left.
    auto level = stage::Sprite::create("img/sample_scene_level.png");
    level->setAnchorPoint({0, 0.5f});
    level->setPosition(120 * r * r, top - 350 * r);
    level->setScale(1.25f * r);
    levelPlate_ = addChild(std::move(level), 100);
    const stage::Vec2 plate = levelPlate_->getPosition();

    // 5. EXP meter, anchored middle-left; its x scale shows the fraction.
    auto meter = stage::Sprite::create("img/sample_scene_exp.png");
    // The left anchor keeps the bar's left end in place while updateExpMeter changes its x scale,
    // so it fills towards the right.
    meter->setAnchorPoint({0, 0.5f});
    meter->setPosition((120 * r + 36) * r, top - 398 * r);
    meter->setScale(1.25f * r);
    expMeter_ = addChild(std::move(meter), 101);

    // 6. Level label, anchored middle-right.
    auto lv = makeLabel("", {.font = kFont,
                             .size = 60,
                             .color = kRedOrange,
                             .outline = {kWhite, 8},
                             .letterSpacing = 10,
                             .anchor = {1, 0.5f},
                             .scale = r});
    // Being anchored on the right, the number grows to the left as it gains digits and its right
    // edge stays put on the plate.
    lv->setPosition(plate + stage::Vec2{320 * r, 35 * r});
    levelLabel_ = addChild(std::move(lv), 200);

    // 7. EXP label, anchored middle-right.
    auto exp = makeLabel("", {.font = "fonts/MMCedar.ttf",
                              .size = 30,
                              .color = kWhite,
                              .outline = {kBrown, 6},
                              .letterSpacing = 10,
                              .anchor = {1, 0.5f},
                              .scale = r});
    exp->setPosition(plate + stage::Vec2{315 * r, -25 * r});
    expLabel_ = addChild(std::move(exp), 200);

    // 8. Ten food slots, each a bun button in its own hidden menu and a countdown under it.
    for (int k = 1; k <= kSlots; ++k) {
        // k counts from 1 and is used for tags, positions and settings keys, while the arrays
        // start at 0.
        const size_t i = static_cast<size_t>(k - 1);
        auto item =
            stage::MenuItemImage::create("img/04_mokotiman_0.png", "img/04_mokotiman_0.png",
                                         [this, k](stage::MenuItem*) { useMokotiCallback(k); });
        item->setTag(k);
        item->setPosition(L.mkX(k), L.mkY(k));
        item->setScale(0.9f * r);
        // The pointer has to be taken before the item is moved into its menu. showMokotiNum uses
        // it to change the bun's picture.
        slotItems_[i] = item.get();
        auto menu = stage::Menu::createWithItems(std::move(item));
        menu->setPosition(0, 0);
        // Stays hidden until showMokotiNum finds the slot occupied. One menu per slot lets each
        // bun be shown and hidden on its own.
        menu->setVisible(false);
        slotMenus_[i] = addChild(std::move(menu), 1);

        auto countdown = makeLabel("11:11", {.font = kFont,
                                             .size = 30,
                                             .color = kOrange,
                                             .outline = {kWhite, 6},
                                             .letterSpacing = 14,
                                             .scale = r});
        // The countdown is a separate node in the scene, not a child of the menu, so each place
        // that hides a bun has to hide its countdown too.
        countdown->setPosition(L.mkX(k) + 4, L.mkY(k) - 50 * r);
        countdown->setVisible(false);
        countdowns_[i] = addChild(std::move(countdown), 200);
    }

    // 9. Clock cluster: date, hh:mm in large digits, :ss small, all with a soft shadow.
    const stage::Vec2 C = L.clock;
    // Makes one label of the cluster and adds it to the scene. The scale is 2 * r, so a size of 60
    // is displayed twice as large as it would be in the other labels.
    auto clockLabel = [&](float size, stage::Color4B color, float outline, float x, float y) {
        auto label = makeLabel("", {.font = kFont,
                                    .size = size,
                                    .color = color,
                                    .outline = {kWhite, outline},
                                    .shadow = kClockShadow,
                                    .scale = 2 * r});
        label->setPosition(x, y);
        return addChild(std::move(label), 200);
    };
    date_ = clockLabel(32, kOchre, 4, 430 * r, 350 * r);
    // Each digit has its own label at a fixed x, 72 units from the next, so the time does not
    // shift sideways when a narrow digit follows a wide one.
    clock_[kHour10] = clockLabel(60, kAmber, 6, C.x - 144 * r, 350 * r);
    clock_[kHour1] = clockLabel(60, kRedOrange, 6, C.x - 72 * r, 350 * r);
    clock_[kColon] = clockLabel(60, kOchre, 6, C.x, C.y);
    clock_[kMin10] = clockLabel(60, kAmber, 6, C.x + 72 * r, 350 * r);
    clock_[kMin1] = clockLabel(60, kRedOrange, 6, C.x + 144 * r, 350 * r);
    clock_[kSmallColon] = clockLabel(28, kOchre, 4, C.x + 202 * r, 327 * r);
    clock_[kSec10] = clockLabel(28, kAmber, 4, C.x + 237 * r, 327 * r);
    clock_[kSec1] = clockLabel(28, kRedOrange, 4, C.x + 272 * r, 327 * r);
    // Fills the labels now, so they are not empty until the timer's first tick a second later.
    clockTick();

    // 10. Level-up banner, transparent until a level is gained.
    auto lvUp = stage::Sprite::create("img/1004_lv_up.png");
    lvUp->setPosition(220 * r, 145 * r + 500 * rh);
    lvUp->setScale(1.15f * r);
    lvUp->setOpacity(0);
    levelUpBanner_ = addChild(std::move(lvUp), 900);
    // Attached after setPosition because the animation takes the banner's present y as the height
    // to return to.
    levelUp_.attach(levelUpBanner_, rh);

    // 11. Bonus banner.
    auto bonus = stage::Sprite::create("img/bonus.png");
    bonus->setPosition(w / 2 + 150 * r, h / 2 + 450 * rh);
    bonus->setScale(1.15f * r);
    bonus->setOpacity(0);
    bonusBanner_ = addChild(std::move(bonus), 900);
    bonus_.attach(bonusBanner_, rh);

    // 12. Show/hide toggle.
    auto toggle = stage::MenuItemImage::create(kEye, kBlind,
                                               [this](stage::MenuItem*) { itemVisibleCallback(); });
    toggle->setPosition(100 * r, 355 * r);
    toggle->setScale(1.15f * r);
    // Kept so that itemVisibleCallback can swap the two pictures. The toggle itself is not among
    // the nodes hidden there, so it stays available to bring them back.
    toggle_ = toggle.get();
    auto toggleMenu = stage::Menu::createWithItems(std::move(toggle));
    toggleMenu->setPosition(0, 0);
    addChild(std::move(toggleMenu), 1);

    // 13. Bottom buttons: fortune, voice, camera, costume, settings.
    struct Button {
        const char* image;
        int z;
    };
    // The position in this table is the number the switch below acts on, so reordering the buttons
    // means reordering the cases. The fortune button's z of 100 puts it above the others.
    static constexpr Button kButtons[kBottomButtons] = {
        {"img/sample_scene_btn_uranai.png", 100}, {"img/sample_scene_btn_voice.png", 1},
        {"img/sample_scene_btn_camera.png", 1},   {"img/sample_scene_btn_shop.png", 1},
        {"img/sample_scene_btn_setting.png", 1},
    };
    // The callback captures i by value, since it runs long after the loop has ended.
    for (int i = 0; i < kBottomButtons; ++i) {
        const size_t n = static_cast<size_t>(i);
        auto item = stage::MenuItemImage::create(
            kButtons[n].image, kButtons[n].image, [this, i](stage::MenuItem* button) {
                switch (i) {
                    case 0:
                        return createModalFortuneTellingCallback();
                    case 1:
                        return leaveTo(button, ScreenId::Voice);
                    case 2:
                        return leaveTo(button, ScreenId::Photo);
                    case 3:
                        // Written before leaveTo, so the tab choice is already in the settings
                        // when the Costume screen is shown.
                        if (auto* s = settings()) s->setInt("shop_tab_type", 1);
                        return leaveTo(button, ScreenId::Costume);
                    default:
                        return leaveTo(button, ScreenId::AlarmOverview);
                }
            });
        item->setPosition(L.bottomX(i), L.bottomY);
        item->setScale(1.15f * r);
        bottomItems_[n] = item.get();
        auto menu = stage::Menu::createWithItems(std::move(item));
        menu->setPosition(0, 0);
        bottomMenus_[n] = addChild(std::move(menu), kButtons[n].z);
    }

    // 14. The character: above the background, below everything else.
    addCharaView();
}

// ---- timers ----

void SampleScene::clockTick() {
    const stage::LocalTime t = stage::Clock::shared().local();
    char text[40];
    // The weekday is clamped to 0..6 because it indexes a table of seven names. A Saturday reads
    // like "2024/03/09(SAT)".
    std::snprintf(text, sizeof text, "%04d/%02d/%02d(%s)", t.year, t.month, t.day,
                  kWeekdays[std::clamp(t.weekday, 0, 6)]);
    setText(date_, text);
    // The zeros in third and sixth place only fill the positions of the colons, so that p indexes
    // the digits and the labels alike. 09:05:37 gives 0, 9, colon, 0, 5, colon, 3, 7.
    const int digits[kParts] = {t.hour / 10,   t.hour % 10,  0, t.minute / 10, t.minute % 10, 0,
                                t.second / 10, t.second % 10};
    for (int p = 0; p < kParts; ++p) {
        if (p == kColon || p == kSmallColon) {
            setText(clock_[static_cast<size_t>(p)], ":");
        } else {
            setText(clock_[static_cast<size_t>(p)], std::to_string(digits[p]));
        }
    }
    VoiceManager::autoSnoozCanceller();
}

// The care rules run before the slots are drawn: calcMokotiNum has to clear spoiled buns first, or
// showMokotiNum would still display them with no time left. The slide and the banners advance one
// step per call, so their speed follows the rate of this timer.
void SampleScene::mainLoop() {
    care_.reduceHp();
    care_.calcMokotiNum();
    showMokotiNum();
    fortuneSlide_.tick();
    bonus_.tick();
    levelUp_.tick();
    updateExpMeter();
}

// ---- labels, meter, slots ----

void SampleScene::reViewScreen() {
    if (!built_) return;
    // A character without EXP starts at level 1 with 0 of 30 HP.
    if (charaInt("exp") < 1) CareModel::initChara();
    // Read only after the possible initChara above, so a new character's starting values are
    // displayed at once.
    const int hpNow = charaInt("hp_now"), hpMax = charaInt("hp_max");
    const int exp = charaInt("exp"), lv = charaInt("lv");
    // The label shows progress within the level, not the total. If the two thresholds were 100 and
    // 250, a total of 130 EXP would read "30/150".
    const int from = CareModel::getLvUpExp(lv - 1), to = CareModel::getLvUpExp(lv);
    char text[48];
    std::snprintf(text, sizeof text, "%2d/%d", hpNow, hpMax);
    setText(hpLabel_, text);
    std::snprintf(text, sizeof text, "%d/%d", exp - from, to - from);
    setText(expLabel_, text);
    std::snprintf(text, sizeof text, "%d", lv);
    setText(levelLabel_, text);
    updateExpMeter();
    care_.calcMokotiNum();
    showMokotiNum();
}

// After a level-up expHold_ keeps the bar full for ten calls, one of which is used up whenever
// reViewScreen runs; then the bar drops to the new level's fraction.
void SampleScene::updateExpMeter() {
    double f = CareModel::expFraction(charaInt("exp"), charaInt("lv"));
    if (expHold_ > 0) {
        --expHold_;
        f = 1;
    }
    // The factor 1.25 * r is the bar's normal scale, so a fraction of 1 gives its full length and
    // 0.5 half of it. The cap stops it from running past the plate.
    expMeter_->setScaleX(static_cast<float>(std::min(f, 1.0)) * 1.25f * layout_.r);
}

// Hides each slot first and shows it again only if its status is 1 and the items are switched on.
// Slots skipped by the continue therefore end up hidden, whatever they displayed before.
void SampleScene::showMokotiNum() {
    for (int k = 1; k <= kSlots; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        slotMenus_[i]->setVisible(false);
        countdowns_[i]->setVisible(false);
        if (!itemsVisible_ || slotInt("food_status_", k) != 1) continue;

        // A damaged colour would leave an empty, untappable bun: it shows as colour 0.
        int color = slotInt("food_color_", k);
        if (color < 0 || color > 7) color = 0;
        char image[40];
        std::snprintf(image, sizeof image, "img/04_mokotiman_%d.png", color);
        // This runs on every tick of the main timer, so the pictures are replaced only when the
        // colour has changed.
        if (slotItems_[i]->getNormalImage() != image) {
            slotItems_[i]->setNormalImage(image);
            slotItems_[i]->setSelectedImage(image);
        }
        countdowns_[i]->setTextColor(kOrange);
        countdowns_[i]->enableOutline(kWhite, 6);
        const int64_t limit = slotInt("food_limit_time_", k);
        // The time is read once and used for both parts of the subtraction. A limit of 0 then
        // gives exactly 0 and the text "00"; a limit 3900 seconds ahead gives "01:05".
        const int64_t t = now();
        setText(countdowns_[i], kiraru::scenes::foodCountdownText((limit == 0 ? t : limit) - t));
        countdowns_[i]->setVisible(true);
        slotMenus_[i]->setVisible(true);
    }
}

// ---- what the care rules set off ----

void SampleScene::playPartC(int strength) {
    // Strengths 0 to 3 choose sound and particle files 1 to 4; anything else falls back to 1, so
    // the names stay within that range.
    const int j = strength >= 0 && strength <= 3 ? strength + 1 : 1;
    playEffectFull("se/shinemkm" + std::to_string(j) + ".mp3");
    auto sparkle =
        stage::ParticleSystemNode::create("particle/expgetD" + std::to_string(j) + ".plist");
    sparkle->setPosition(hunger_->getPosition());
    sparkle->setScale(1.7f * layout_.r);
    // The effect removes itself when it ends; no pointer to it is kept, so nothing else would take
    // it out of the scene.
    sparkle->setAutoRemoveOnFinish(true);
    addChild(std::move(sparkle), 300);
}

// Starts the banner and the full-bar hold together. Both are then worked off by mainLoop.
void SampleScene::startLevelUp() {
    levelUp_.raise();
    expHold_ = 10;
}

// ---- taps ----

void SampleScene::useMokotiCallback(int slot) {
    // The tapped bun is hidden at once, but the settings have the last word: the redraw at the end
    // shows the slot again if its status is still 1.
    const size_t i = static_cast<size_t>(slot - 1);
    auto pop = stage::ParticleSystemNode::create("particle/lost6.plist");
    pop->setPosition(layout_.mkX(slot), layout_.mkY(slot));
    pop->setScale(2.2f * layout_.r);
    pop->setAutoRemoveOnFinish(true);
    addChild(std::move(pop), 300);
    playEffectFull("se/pow.mp3");
    slotMenus_[i]->setVisible(false);
    countdowns_[i]->setVisible(false);
    // Hands the care rules a third of the maximum HP together with the slot number. The division
    // drops the remainder, so a maximum of 30 or 31 gives 10.
    care_.updateHpNow(charaInt("hp_max") / 3, slot);
    care_.calcMokotiNum();
    showMokotiNum();
}

void SampleScene::itemVisibleCallback() {
    // The state is read from a node rather than from a flag. The bottom menus are switched
    // together, so one of them can speak for the rest.
    const bool show = !bottomMenus_[2]->isVisible();  // the camera button's menu
    stage::Node* items[] = {date_,   hpLabel_,    expLabel_, levelLabel_,
                            hunger_, levelPlate_, expMeter_};
    for (stage::Node* n : items) n->setVisible(show);
    for (stage::Label* l : clock_) l->setVisible(show);
    for (stage::Menu* m : bottomMenus_) m->setVisible(show);
    // The slots are not in the list above; showMokotiNum reads this flag on every tick, and buns
    // set visible by hand would be overruled there.
    itemsVisible_ = show;
    if (show) {
        playEffectFull("se/no1.mp3");
        // The pressed picture is the one for the opposite state, so a finger on the button
        // previews the result. The two are swapped in the other branch.
        toggle_->setNormalImage(kEye);
        toggle_->setSelectedImage(kBlind);
    } else {
        toggle_->setNormalImage(kBlind);
        toggle_->setSelectedImage(kEye);
        playEffectFull("se/yes1.mp3");
    }
    care_.calcMokotiNum();
    showMokotiNum();
}

void SampleScene::createModalFortuneTellingCallback() {
    const auto& s = layout_.screen;
    // A gate left open by an earlier run (the app ended with the panel open) must not let the
    // close button work during this slide.
    if (auto* store = settings()) store->setBool("f_modal_button_enable", false);
    // create() already runs the whole of init, so a new fortune is drawn and saved before the
    // panel begins to slide.
    auto modal = ModalFortuneTellingLayer::create();
    stage::Node* panel = addChild(std::move(modal), 500);
    // Starts 1755 points below its place and rests at oy after 13 frames.
    fortuneSlide_.start(panel, s.ox, static_cast<float>(static_cast<int>(s.oy)));
    if (auto* audio = stage::AudioOutput::current()) audio->stopAllEffects();
    // An id of -1 means there is no voice to play. Running effects are stopped just before, so
    // they do not sound over the voice.
    const int voice = VoiceManager::getVoiceIdTypeRandom(kiraru::kVoiceFortune);
    if (voice != -1) VoiceManager::playVoiceId(voice);
}

void SampleScene::leaveTo(stage::MenuItem* button, ScreenId target) {
    // A screen not built yet: stay, with the character and the button as they are.
    if (!kiraru::scenes::hasScreen(target)) return;
    button->setEnabled(false);  // against double taps
    if (auto* audio = stage::AudioOutput::current()) audio->stopVoice();
    // The character is given up before the next screen is shown. In the reverse order the release
    // could hit the model which that screen has just made for itself.
    releaseCharaView();
    kiraru::scenes::showScreen(target, kiraru::scenes::kCrossFade);
}

// ---- the character ----

void SampleScene::addCharaView() {
    // Added last with the same z as the background, which is why the character is drawn over it.
    charaView_ = addChild(CharaView::createDrawNode(), 0);
}

void SampleScene::releaseCharaView() {
    // The view gives up its touch handling before the model is released, so a late tap does not
    // arrive at a model that is gone.
    if (charaView_) charaView_->delToucheEvent();
    // The model's memory is freed now; the next screen that shows her makes it again.
    CharaManager::releaseInstance();
}
