/*
 * Builds the costume shop from sprites, labels and one-item menus, and slides a panel up when a
 * costume or the help button is tapped. init() creates the slots hidden and reViewScreen() then
 * decides whether they show. Both panel callbacks write their choice to the settings store before
 * creating the panel, then hand it to slide_, which mainLoop() moves on each tick. A slot's tag
 * carries the costume number from the loop in init() to the store.
 */
#include "scenes/costume/CostumeScene.h"

#include "app/analytics/Analytics.h"
#include "data/VoiceManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/common/Navigation.h"
#include "scenes/common/SceneWithLayer.h"
#include "scenes/common/ScreenTimer.h"
#include "scenes/costume/ModalCostumeLayer.h"
#include "scenes/help/ModalHelpLayer.h"

using kiraru::scenes::kBrown;
using kiraru::scenes::makeLabel;

namespace {

constexpr stage::Color4B kGold{210, 167, 49, 255};
constexpr int kHelpType = 3;  // modal_help_type of the costume help page

stage::SettingsStore* settings() {
    return stage::SettingsStore::current();
}

// A one-item menu at z `z` of the layer; the item's handle.
stage::MenuItemImage* addButton(stage::Node& parent, std::unique_ptr<stage::MenuItemImage> item,
                                int z) {
    // Taken before the item moves into its menu. The menu owns the item and the parent owns the
    // menu, so the handle is good only while they live.
    stage::MenuItemImage* handle = item.get();
    auto menu = stage::Menu::createWithItems(std::move(item));
    // With the menu at the origin, callers can place items in the parent's own coordinates.
    menu->setPosition(0, 0);
    parent.addChild(std::move(menu), z);
    return handle;
}

}  // namespace

std::unique_ptr<stage::Scene> CostumeScene::createScene() {
    return kiraru::scenes::sceneWithLayer<CostumeScene>();
}

bool CostumeScene::init() {
    reportScreenView("Costume Scene");
    layout_ = kiraru::scenes::ScreenLayout::measure();
    const float W = layout_.w, H = layout_.h, ox = layout_.ox, oy = layout_.oy;
    // Width and height scale separately: a 1242 x 2208 view gives 1 for both and t = 120, while a
    // taller one raises only sy_.
    sx_ = W / 1242;
    sy_ = H / 2208;
    const float t = 120 * sx_;

    // shop background; m is its y
    auto shop = stage::Sprite::create("img/1008_bg_shop.png");
    shop->setPosition(W / 2 + ox, H / 2 + oy);
    shop->setScale(0.81f);
    // Uses the image height times sy_, not the 0.81 drawn scale. The slot rows lie 0.2 of this
    // above and below m: a height of 2000 at sy_ = 1 puts them 400 either way.
    hb_ = shop->getContentSize().height * sy_;
    // Read before the move on the next line, which leaves shop null.
    const float m = shop->getPositionY();
    addChild(std::move(shop), 0, kBackgroundTag);

    kiraru::scenes::startScreenTimer(this);

    // title
    auto title = makeLabel("おみせ", {.size = 60, .outline = {kGold, 8}});
    title->setPosition(W / 2, H - t - 20 * sy_);
    addChild(std::move(title), 200);

    // board
    auto board = stage::Sprite::create("img/1001_bg_board.png");
    board->setPosition(W / 2, H * 0.45f);
    board->setScale(sx_ * 1.25f, sy_);
    board->setOpacity(255);
    addChild(std::move(board), 0, kBackgroundTag);

    // heading
    auto heading = makeLabel("衣装", {.size = 40, .outline = {kGold, 4}});
    heading->setPosition(W / 2, H * 0.725f);
    addChild(std::move(heading), 200);

    // the costume slots, hidden until reViewScreen(); tag = costume number
    struct Slot {
        const char* image;
        float x, y;
        bool opens;
    };
    const Slot slots[kSlotCount] = {
        {"img/clothes_kiraru_01thumb.png", 370 * sx_, m + 0.2f * hb_, true},
        {"img/clothes_kiraru_02thumb.png", W - 370 * sx_, m + 0.2f * hb_, true},
        {"img/clothes_thum.png", 370 * sx_, m - 0.2f * hb_, false},  // placeholders
        {"img/clothes_thum.png", W - 370 * sx_, m - 0.2f * hb_, false},
    };
    for (int i = 0; i < kSlotCount; ++i) {
        const Slot& slot = slots[i];
        stage::MenuItem::Callback open;
        // For a placeholder the callback stays empty, so a tap on it opens no panel.
        if (slot.opens) open = [this](stage::MenuItem* item) { createModalCostumeCallback(item); };
        auto item = stage::MenuItemImage::create(slot.image, slot.image, std::move(open));
        item->setPosition(slot.x, slot.y);
        item->setScale(sx_ * 2.2f);
        item->setTag(i + 1);
        item->setVisible(false);
        slots_[i] = addButton(*this, std::move(item), 1);
    }

    // marker on the slot of the costume she wears (any other value: slot 1)
    const int clothes = VoiceManager::getClothesId(VoiceManager::getCharaId());
    // The range check also guards the array index: 2 gives slots[1], while 0 or 5 falls back to
    // slots[0].
    const Slot& worn = slots[clothes >= 1 && clothes <= kSlotCount ? clothes - 1 : 0];
    auto marker =
        stage::MenuItemImage::create("img/clothes_selected.png", "img/clothes_selected.png");
    // Same centre and scale as the slot, and z 2 against the slots' 1, so the marker lies over the
    // thumbnail.
    marker->setPosition(worn.x, worn.y);
    marker->setScale(sx_ * 2.2f);
    marker->setTag(kMarkerTag);
    auto markerMenu = stage::Menu::createWithItems(std::move(marker));
    markerMenu->setPosition(0, 0);
    // The marker only shows: a tap on it reaches the slot beneath, so the worn costume opens
    // its panel like any other.
    markerMenu->setEnabled(false);
    addChild(std::move(markerMenu), 2);

    // names under the two real costumes
    const kiraru::scenes::LabelStyle nameStyle{.size = 25,
                                               .outline = {kBrown, 2},
                                               .letterSpacing = 3,
                                               .anchor = {0.5f, 0.5f},
                                               .align = stage::TextAlign::Center};
    auto name1 = makeLabel("キラル\nいつもの衣装", nameStyle);
    name1->setPosition(370 * sx_, m - 120 + 0.2f * hb_);
    addChild(std::move(name1), 200);
    auto name2 = makeLabel("キラル\n冬衣装", nameStyle);
    name2->setPosition(W - 370 * sx_, m - 120 + 0.2f * hb_);
    addChild(std::move(name2), 200);

    // help
    auto help =
        stage::MenuItemImage::create("img/1007_help.png", "img/1007_help.png",
                                     [this](stage::MenuItem*) { createModalHelpCallback(); });
    help->setPosition(W - t, H * 0.8f);
    help->setScale(sx_ * 0.9f);
    addButton(*this, std::move(help), 150);

    // back
    auto back = stage::MenuItemImage::create("img/06_back.png", "img/06_back.png",
                                             [this](stage::MenuItem*) { pushBack(); });
    back->setPosition(t, t);
    back->setScale(sx_);
    addButton(*this, std::move(back), 200);

    // PanelSlide's speed is a distance per tick, not per second, so changing this interval changes
    // how fast the panels rise.
    schedule([this](float) { mainLoop(); }, 0.01666f, "mainLoop");
    // Has to follow the slot loop, because reViewScreen() dereferences every entry of slots_.
    reViewScreen();
    return true;
}

void CostumeScene::reViewScreen() {
    // Hiding comes first, so a tab type other than 1 returns early with no slot showing.
    for (auto* slot : slots_) slot->setVisible(false);
    auto* s = settings();
    // With no store, or no saved value, the tab counts as 1 and the slots appear.
    if ((s ? s->getInt("shop_tab_type", 1) : 1) != 1) return;
    for (auto* slot : slots_) slot->setVisible(true);
}

void CostumeScene::createModalCostumeCallback(stage::MenuItem* sender) {
    auto* s = settings();
    if (s) {
        // Stored before the panel is created, since create() is given no argument to tell it which
        // slot was tapped.
        s->setInt("shop_button_id", sender->getTag());
        // A panel left open on an earlier screen may have left the gate set; the close
        // button waits for this slide.
        s->setBool("f_modal_button_enable", false);
    }
    stage::Node* panel = addChild(ModalCostumeLayer::create(), 500);
    // slide_ follows one panel at a time; starting it here drops any panel it was still moving.
    slide_.start(panel, layout_.ox, layout_.oy);
}

void CostumeScene::createModalHelpCallback() {
    if (auto* s = settings()) {
        s->setInt("modal_help_type", kHelpType);
        s->setBool("f_modal_button_enable", false);
    }
    // z 1100 puts the help above everything else on this layer, including a costume panel at 500.
    stage::Node* panel = addChild(ModalHelpLayer::create(), 1100);
    slide_.start(panel, layout_.ox, layout_.oy);
    if (auto* audio = stage::AudioOutput::current()) {
        // Set before the effect plays, so an earlier volume setting does not carry over to it.
        audio->setEffectsVolume(1.0f);
        audio->playEffect("se/pow.mp3");
    }
}

void CostumeScene::pushBack() {
    // A second tap during the cross-fade does nothing, as showScreen returns early while a
    // transition runs.
    kiraru::scenes::showScreen(kiraru::scenes::ScreenId::Home, kiraru::scenes::kCrossFade);
}

// Can run for the whole life of the screen, because tick() returns at once when no panel is
// sliding.
void CostumeScene::mainLoop() {
    slide_.tick();
}
