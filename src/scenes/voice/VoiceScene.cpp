/*
 * Builds the voice gallery in one pass and afterwards only reacts to taps and ticks. init()
 * measures the layout, starts the timers, then adds the boards, the list, the help button, the
 * level labels and the back button; buildRows() fills the scroll container from each voice's
 * status. Taps lead to playVoiceCallBack(), createModalHelpCallback() or pushBack(). The help tap
 * hands its panel to slide_, which mainLoop() advances tick by tick. Nearly all positions are
 * scaled by layout_.r, so layout_ has to be measured before anything is placed.
 */
#include "scenes/voice/VoiceScene.h"

#include "app/analytics/Analytics.h"
#include "data/VoiceManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "engine/ui/ScrollView.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/common/Navigation.h"
#include "scenes/common/SceneWithLayer.h"
#include "scenes/common/ScreenTimer.h"
#include "scenes/help/ModalHelpLayer.h"
#include "scenes/home/CareModel.h"

using kiraru::scenes::LabelStyle;
using kiraru::scenes::makeLabel;
using kiraru::scenes::Outline;

namespace {

constexpr stage::Color4B kGold{210, 167, 49, 255};
constexpr stage::Color4B kGrey{105, 115, 115, 255};
constexpr stage::Color3B kOrange{255, 127, 0};
constexpr int kHelpType = 0;  // modal_help_type of the gallery's help page

stage::SettingsStore* settings() {
    return stage::SettingsStore::current();
}

// A sprite at (x, y) with one scale.
std::unique_ptr<stage::Sprite> sprite(const char* image, float x, float y, float scale) {
    auto s = stage::Sprite::create(image);
    s->setPosition(x, y);
    s->setScale(scale);
    return s;
}

}  // namespace

std::unique_ptr<stage::Scene> VoiceScene::createScene() {
    return kiraru::scenes::sceneWithLayer<VoiceScene>();
}

std::string VoiceScene::rowText(int id, int status, const std::string& line) {
    // Status 0 withholds the text altogether: id 7 reads "ぼいす 7" whatever the line says.
    if (status == 0) return "ぼいす " + std::to_string(id);
    if (line.size() <= 35) return line;
    // 36 bytes, backed off to the start of a character so a cut never splits one.
    size_t cut = 36;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    // Thirteen three-byte kana (39 bytes) keep the first 12, since byte 36 starts a character.
    // With one ASCII letter in front, byte 36 is the tail of a kana, so the cut backs off to 34.
    return line.substr(0, cut) + "…";
}

bool VoiceScene::init() {
    reportScreenView("Voice Scene");
    layout_ = kiraru::scenes::ScreenLayout::measure();
    const float W = layout_.w, H = layout_.h, ox = layout_.ox, oy = layout_.oy;
    const float s = layout_.r;  // visible width / 1242

    kiraru::scenes::startScreenTimer(this);
    // About 60 ticks a second for as long as the screen is up, so slide_.tick() also runs before a
    // help panel was ever opened.
    schedule([this](float) { mainLoop(); }, 0.01666f, "mainLoop");

    // background
    addChild(sprite("img/1001_bg_board.png", W / 2 + ox, H / 2 + oy, 2 * s), 0, kListTag);

    // top board, hanging from the top edge
    auto top = sprite("img/1005_time_board.png", W / 2 + ox, H, 2 * s);
    top->setAnchorPoint({0.5f, 1.0f});
    addChild(std::move(top), 0, kTopBoardTag);

    // title
    auto title =
        makeLabel("ぼいす でーた", {.size = 60, .outline = {kGold, 8}, .letterSpacing = 10});
    title->setPosition(W / 2, H - 140 * s);
    addChild(std::move(title), 200);

    // list board
    auto board = sprite("img/1002_bg_board.png", W / 2, H / 2 + 120 * s, 1);
    board->setScale(1.25f * s, 3 * s);
    addChild(std::move(board), 100);

    // list: 710 s x 1045 s (110 s x 9.5), rows 150 s apart, shown from its top
    const int n = VoiceManager::getVoiceCount();
    const float listWidth = 710 * s;
    const float viewHeight = 1045 * s;
    // The first row takes 160 s and each further one 150 s: ten voices give 160 + 9 * 150 = 1510
    // s. buildRows() gets the same value, because it places rows downwards from this height.
    const float contentHeight = 160 * s + 150 * s * static_cast<float>(n - 1);
    auto list = stage::ScrollView::create({listWidth, viewHeight});
    list->setContentSize({listWidth, contentHeight});
    list->setTouchEnabled(true);
    buildRows(*list->getContainer(), contentHeight);
    // The offset is negative when the content is taller than the view: 1510 s in 1045 s gives -465
    // s, which lines up the two top edges. A shorter list gets a positive offset and still hangs
    // from the top.
    list->setContentOffset({0, -(contentHeight - viewHeight)});
    list->setPosition(W / 4.625f, H / 3.1f);
    // The layer owns the list from here on; list_ is just a pointer to it.
    list_ = addChild(std::move(list), 1000);

    // help
    auto help =
        stage::MenuItemImage::create("img/1007_help.png", "img/1007_help.png",
                                     [this](stage::MenuItem*) { createModalHelpCallback(); });
    help->setPosition(W - 120 * s, H / 2 + 340);
    help->setScale(0.9f * s);
    auto helpMenu = stage::Menu::createWithItems(std::move(help));
    helpMenu->setPosition(0, 0);
    addChild(std::move(helpMenu), 150);

    // level board, tinted orange
    auto levelBoard = sprite("img/1002_bg_board.png", W / 2, H / 2 - 640 * s, 1);
    levelBoard->setScale(1.25f * s, 0.8f * s);
    levelBoard->setColor(kOrange);
    levelBoard->setOpacity(80);
    addChild(std::move(levelBoard), 101);

    // level and the EXP still missing to the next one, as the care model counts it
    auto* store = settings();
    // Without a settings store both level and EXP count as 0, so the labels can still be built.
    const int level = store ? store->getInt(VoiceManager::getCharaStatusKey("lv"), 0) : 0;
    const int exp = store ? store->getInt(VoiceManager::getCharaStatusKey("exp"), 0) : 0;
    auto levelLabel =
        makeLabel("いまのなかよしレベル " + std::to_string(level),
                  {.size = 60, .outline = {kGold, 8}, .letterSpacing = 16, .scale = s});
    levelLabel->setPosition(W / 2, H / 2 - 580 * s);
    addChild(std::move(levelLabel), 200);
    // Widened before the subtraction so that it cannot overflow int. A threshold of 500 with 120
    // EXP stored shows 380.
    const long long missing = static_cast<long long>(CareModel::getLvUpExp(level)) - exp;
    auto next = makeLabel("つぎのレベルまで　あと " + std::to_string(missing) + " まんぞく",
                          {.size = 40, .outline = {kGold, 8}, .letterSpacing = 12, .scale = s});
    next->setPosition(W / 2, H / 2 - 680 * s);
    addChild(std::move(next), 200);

    // back
    auto back = stage::MenuItemImage::create("img/06_back.png", "img/06_back.png",
                                             [this](stage::MenuItem*) { pushBack(); });
    back->setPosition(120 * s, 120 * s);
    back->setScale(s);
    auto backMenu = stage::Menu::createWithItems(std::move(back));
    backMenu->setPosition(0, 0);
    addChild(std::move(backMenu), 150);
    return true;
}

void VoiceScene::buildRows(stage::Node& container, float contentHeight) {
    const float s = layout_.r;
    const int n = VoiceManager::getVoiceCount();
    // At s = 1 the lock sits at 355 - 300 = 55, the text starts at 95 and wraps within 500, ending
    // by 595, and the speaker is centred at 655. Widening one of them eats into its neighbour.
    const float x = 355 * s;  // half the list width
    const LabelStyle text{.font = "fonts/hiraginoMaru5ProW4.otf",
                          .size = 35,
                          .outline = {kGrey, 4},
                          .letterSpacing = 8,
                          .anchor = {0, 0.5f},
                          .scale = s,
                          .maxLineWidth = 500};
    // One menu holds every speaker: one touch listener for the list instead of one per row.
    auto menu = stage::Menu::create();
    menu->setPosition(0, 0);
    menu->setOpacity(125);
    // Voice ids run from 1 to n, and the id doubles as the tag of the row's speaker.
    for (int i = 1; i <= n; ++i) {
        const int b = VoiceManager::getVoiceStatus(i);
        // With ten voices, row 1 lies at 1510 - 55 = 1455 s and row 10 at 1455 - 1350 = 105 s, so
        // the last row still clears the bottom edge.
        const float y = contentHeight - 55 * s - static_cast<float>(i - 1) * 150 * s;

        auto row = sprite("img/100_button.png", x, y, s);
        row->setOpacity(30);
        container.addChild(std::move(row), 0, kListTag);

        const char* speaker = b == 3 ? "img/9005_speaker.png" : "img/9005_speaker_lock.png";
        auto play = stage::MenuItemImage::create(
            speaker, speaker, [this, i](stage::MenuItem*) { playVoiceCallBack(i); });
        play->setPosition(x + 300 * s, y);
        play->setScale(0.7f * s);
        // Only status 3 can be played. Status 2 shows its text without a lock picture, yet its
        // speaker stays disabled; status 1 shows text and lock together.
        play->setEnabled(b == 3);
        menu->addChild(std::move(play), 0, i);

        auto label = makeLabel(rowText(i, b, VoiceManager::getVoiceTxt(i)), text);
        label->setPosition(x - 260 * s, y);
        container.addChild(std::move(label), 200, kListTag);

        if (b < 2)
            container.addChild(sprite("img/9006_lock.png", x - 300 * s, y, 0.5f * s), 0, kListTag);
    }
    container.addChild(std::move(menu), 150, kListTag);
}

void VoiceScene::playVoiceCallBack(int id) {
    auto* audio = stage::AudioOutput::current();
    // A line is not restarted while it plays.
    if (audio && audio->isVoicePlaying() && id == lastPlayedId_) return;
    if (audio) audio->stopAllEffects();
    VoiceManager::playVoiceId(id);
    // Starts out as 0, which is no row's id, so the first tap always gets past the check above.
    // Recorded even when there is no audio output.
    lastPlayedId_ = id;
}

void VoiceScene::pushBack() {
    // Stopped before the screen changes, so that a line still being spoken does not run on over
    // the home screen.
    if (auto* audio = stage::AudioOutput::current()) audio->stopVoice();
    kiraru::scenes::showScreen(kiraru::scenes::ScreenId::Home, kiraru::scenes::kCrossFade);
}

void VoiceScene::createModalHelpCallback() {
    if (auto* s = settings()) {
        s->setInt("modal_help_type", kHelpType);
        // A panel left open on an earlier screen may have left the gate set; the close button
        // waits for this slide.
        s->setBool("f_modal_button_enable", false);
    }
    // 1100 lies above the list's 1000, so the panel covers the rows as well. The settings above
    // are written first, so they are in place while the panel is built.
    stage::Node* handle = addChild(ModalHelpLayer::create(), 1100);
    if (auto* audio = stage::AudioOutput::current()) {
        audio->setEffectsVolume(1.0f);
        audio->playEffect("se/pow.mp3");
    }
    slide_.start(handle, layout_.ox, layout_.oy);
}

void VoiceScene::mainLoop() {
    slide_.tick();
}
