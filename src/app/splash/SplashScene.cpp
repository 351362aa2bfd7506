/*
 * Builds the title screen and holds the player there until the voice list is imported. Two timers
 * cooperate through the "csv_finish" setting: init() clears it, importTick() runs the import once,
 * and promptTick() pulses the prompt and polls the flag. When the flag turns true the start button
 * is enabled, and a tap cross-fades to the home screen.
 */
#include "app/splash/SplashScene.h"

#include <algorithm>

#include "app/analytics/Analytics.h"
#include "app/bridge/LocalNotification.h"
#include "data/VoiceManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Random.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/common/Navigation.h"
#include "scenes/common/SceneWithLayer.h"
#include "scenes/common/ScreenTimer.h"

using kiraru::scenes::kBrown;
using kiraru::scenes::kWhite;
using kiraru::scenes::LabelStyle;
using kiraru::scenes::makeLabel;

namespace {

stage::SettingsStore* settings() {
    return stage::SettingsStore::current();
}

}  // namespace

std::unique_ptr<stage::Scene> SplashScene::createScene() {
    return kiraru::scenes::sceneWithLayer<SplashScene>();
}

bool SplashScene::init() {
    reportScreenView("Splash Scene");
    // The flag lives in the settings store, so a true left from an earlier run would enable the
    // button before this import.
    if (auto* s = settings()) s->setBool("csv_finish", false);

    layout_ = kiraru::scenes::ScreenLayout::measure();
    const float w = layout_.w, h = layout_.h, ox = layout_.ox, oy = layout_.oy, r = layout_.r;

    schedule([this](float) { importTick(); }, 0.1f, "import");
    // promptTick() uses prompt_ and startButton_ without a null check, so init() must set both
    // before the first tick.
    schedule([this](float) { promptTick(); }, 0.01666f, "prompt");
    kiraru::scenes::startScreenTimer(this);

    VoiceManager::setCharaId(VoiceManager::getCharaId());

    // The whole background picture is the start button, disabled until the import ended.
    auto button = stage::MenuItemImage::create("img/baseBga.png", "img/baseBga.png",
                                               [this](stage::MenuItem*) { startCallback(); });
    button->setPosition(ox + w / 2, oy + h / 2);
    button->setScale(r * 1.34f);
    button->setEnabled(false);
    // Taken before the move below, which hands the button to the menu; the pointer is good only
    // while that menu lives.
    startButton_ = button.get();
    auto menu = stage::Menu::createWithItems(std::move(button));
    menu->setPosition(0, 0);
    addChild(std::move(menu), 1);

    auto logo = stage::Sprite::create("img/titleLogo.png");
    logo->setPosition(ox + w / 2, oy + h / 2 + 80 * r);
    logo->setScale(r);
    addChild(std::move(logo), 1);

    auto prompt = makeLabel("", {.size = 60, .color = kWhite, .outline = {kBrown, 6}, .scale = r});
    prompt->setPosition(w / 2, h / 2 - 370 * r);
    prompt_ = addChild(std::move(prompt), 200);

    // Design points, not scaled by r.
    const LabelStyle small{.size = 20, .outline = {kBrown, 1}, .letterSpacing = 3};
    const float noticeY[3] = {150, 120, 90};
    for (int i = 0; i < 3; ++i) {
        auto line = makeLabel(kNotice[i], small);
        line->setPosition(w / 2, noticeY[i]);
        addChild(std::move(line), 200, i < 2 ? i + 1 : stage::Node::kInvalidTag);
    }
    auto version = makeLabel("バージョン:" + LocalNotification::getVersionNo(),
                             {.size = 18, .outline = {kBrown, 1}, .letterSpacing = 3});
    version->setPosition(w / 2, 50);
    addChild(std::move(version), 200);

    playTitleCall();
    return true;
}

// Plays one of six title calls, redrawing up to five times to avoid the last one. After that a
// repeat is accepted, so the loop always ends. With nothing stored, previous is 0 and the first
// clip counts as just played.
void SplashScene::playTitleCall() {
    auto* s = settings();
    const int previous = s ? s->getInt("pre_idx", 0) : 0;
    auto& random = stage::Random::shared();
    int index = random.drawMod(6);
    for (int again = 0; again < 5 && index == previous; ++again) index = random.drawMod(6);
    if (s) s->setInt("pre_idx", index);
    // The stored index starts at 0 but the file names at 1: index 3 plays titlecall_4.mp3.
    const std::string file = "characters/" + VoiceManager::getCharaName() + "/sounds/titlecall_" +
                             std::to_string(index + 1) + ".mp3";
    if (auto* audio = stage::AudioOutput::current()) audio->playVoice(file, false);
}

void SplashScene::importTick() {
    // The timer keeps firing every 0.1 s; this guard keeps the import to a single run.
    if (importStarted_) return;
    importStarted_ = true;
    VoiceManager::csvImport();
}

void SplashScene::promptTick() {
    // Opacity goes 255, 250 ... 0 and back in steps of 5, 51 ticks each way. The clamp matters for
    // a step that does not divide 255: -5 cast to uint8_t would show as 251.
    prompt_->setOpacity(static_cast<uint8_t>(std::clamp(opacity_, 0, 255)));
    if (opacity_ >= 255) {
        fadingIn_ = false;
    } else if (opacity_ < 1) {
        fadingIn_ = true;
    }
    opacity_ += fadingIn_ ? opacityStep_ : -opacityStep_;

    auto* s = settings();
    if (s && s->getBool("csv_finish")) {
        // The switch to the ready state happens once, while the pulse above goes on. Without a
        // settings store this branch is not reached and the button stays disabled.
        if (ready_) return;
        ready_ = true;
        startButton_->setEnabled(true);
        prompt_->setString("たっぷすたーと！");
        prompt_->setAdditionalKerning(16);
        return;
    }
    prompt_->setString("ろーでぃんぐ……");
    prompt_->setAdditionalKerning(16);
}

void SplashScene::startCallback() {
    kiraru::scenes::showScreen(kiraru::scenes::ScreenId::Home, kiraru::scenes::kCrossFade);
}
