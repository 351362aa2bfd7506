/*
 * Builds the credits page from a table of centred text lines and a table of link buttons, then
 * waits for touches. Two of the lines carry the tags 1 and 2; the touch handler finds them by tag
 * and passes the same number on as the kind of voice to play. A link goes through openPage(),
 * which resolves its address at the moment of the tap and hands it to browser_, whose permitted
 * folders init() has already set.
 */
#include "scenes/credits/CompanyScene.h"

#include "app/analytics/Analytics.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Sprite.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/common/Navigation.h"
#include "scenes/common/SceneWithLayer.h"
#include "scenes/common/ScreenLayout.h"
#include "scenes/common/ScreenTimer.h"
#include "scenes/credits/PageAddress.h"

using kiraru::scenes::LabelStyle;
using kiraru::scenes::makeLabel;

namespace {
constexpr stage::Color4B kOutline{205, 177, 37, 255};
constexpr const char* kMainChara = "kiraru";  // the calls are always Kiraru's
}  // namespace

std::unique_ptr<stage::Scene> CompanyScene::createScene() {
    return kiraru::scenes::sceneWithLayer<CompanyScene>();
}

std::string CompanyScene::companyVoiceFile(int kind) {
    // The key goes into the file name unchanged, so it must match the asset's spelling: the path
    // is characters/kiraru/sounds/kiraru_ followed by the key and .mp3.
    const std::string key = kind == 1 ? "campany_orvanesystems" : "campany_kestrin";
    return std::string("characters/") + kMainChara + "/sounds/" + kMainChara + "_" + key + ".mp3";
}

void CompanyScene::soundCompanyVoice(int kind) {
    stage::AudioOutput* audio = stage::AudioOutput::current();
    if (!audio) return;
    audio->setEffectsVolume(1.0f);
    audio->playEffect(companyVoiceFile(kind), false, 1.0f, 0.0f, 1.0f);
}

bool CompanyScene::init() {
    reportScreenView(kScreenName);
    kiraru::scenes::startScreenTimer(this);
    const auto layout = kiraru::scenes::ScreenLayout::measure();
    const float W = layout.w, H = layout.h, ox = layout.ox, oy = layout.oy, s = layout.r;

    // 1.
    auto bg = stage::Sprite::create("img/1001_bg_board.png");
    bg->setPosition(W / 2 + ox, H / 2 + oy);
    addChild(std::move(bg), 0, 101);

    // 2. Centred at x = W/2.
    struct Line {
        const char* text;
        float size, y, kerning;
        int tag;
    };
    // The y offsets count from the middle of the screen and are not multiplied by s, unlike the
    // back button's position. The tags 1 and 2 must stay in step with onTouchesBegan(); the lines
    // with kInvalidTag do not answer touches.
    const Line lines[] = {
        {"CopyRight", 40, H / 2 + 400, 12, stage::Node::kInvalidTag},
        {kFirstNotice, 30, H / 2 + 200, 10, stage::Node::kInvalidTag},
        {kSecondNotice, 30, H / 2 + 50, 11, 2},
        {kThirdNotice, 30, H / 2 - 100, 11, 1},
        {kLicenceLines, 20, H / 2 - 370, 11, stage::Node::kInvalidTag},
    };
    for (const Line& l : lines) {
        auto label = makeLabel(l.text, LabelStyle{.size = l.size,
                                                  .outline = {kOutline, 5},
                                                  .letterSpacing = l.kerning,
                                                  .align = stage::TextAlign::Center});
        label->setPosition(W / 2, l.y);
        addChild(std::move(label), 200, l.tag);
    }

    // 3.
    touchListener_ = stage::EventListenerTouchAllAtOnce::create();
    // The callback holds this, and a fixed-priority registration is not tied to a node, so
    // removeTouchListener() has to run before the layer goes away.
    touchListener_->onTouchesBegan = [this](const std::vector<stage::Touch*>& touches,
                                            stage::Event*) { onTouchesBegan(touches); };
    stage::Director::getInstance()->getEventDispatcher().addEventListenerWithFixedPriority(
        touchListener_, 100);

    // 4.
    auto back = stage::MenuItemImage::create(
        "img/06_back.png", "img/06_back.png", [this](stage::MenuItem*) {
            // Removed before the fade starts, so a touch on a notice during it plays no voice.
            removeTouchListener();
            kiraru::scenes::showScreen(kiraru::scenes::ScreenId::AlarmOverview,
                                       kiraru::scenes::kCrossFade);
        });
    back->setPosition(120 * s, 120 * s);
    back->setScale(s);
    auto backMenu = stage::Menu::createWithItems(std::move(back));
    backMenu->setPosition(0, 0);
    addChild(std::move(backMenu), 150);

    // 5. The pages open from the app's own folders only (besides the web).
    for (const std::string& folder : credits::pageFolders(stage::AssetFiles::root())) {
        browser_.allowLocalFolder(folder);
    }
    const struct {
        const char* image;
        float y;
        const char* page;
    } links[] = {{"img/Link.png", H / 2 - 235, KIRARU_LEGAL_PAGE},
                 {"img/Link2.png", H / 2 - 300, KIRARU_PRIVACY_PAGE}};
    for (const auto& link : links) {
        // The callback keeps its own copy of the page, because links is gone once init() returns
        // and the tap comes later.
        auto item = stage::MenuItemImage::create(
            link.image, link.image,
            [this, page = std::string(link.page)](stage::MenuItem*) { openPage(page); });
        item->setPosition(120 * s, 120 * s);
        item->setScale(0.7f * s);
        auto menu = stage::Menu::createWithItems(std::move(item));
        // The item's own offset adds to the menu's: at s = 0.5 it is 60 both ways, which puts the
        // button at x = W/2 - 10 and 60 above link.y.
        menu->setPosition(W / 2 - 70, link.y);
        addChild(std::move(menu), 150);
    }
    return true;
}

void CompanyScene::openPage(const std::string& configured) {
    const std::string address = credits::resolvePageAddress(configured, stage::AssetFiles::root());
    // An empty result means the page was found in no folder, or that nothing was configured; the
    // tap is then logged and opens nothing.
    if (address.empty()) {
        stage::logWarning("credits: the page %s is not in the app's folders", configured.c_str());
        return;
    }
    browser_.openUrl(address);
}

void CompanyScene::onTouchesBegan(const std::vector<stage::Touch*>& touches) {
    // Each finger is tested against both notices on its own, so two fingers landing on one notice
    // in the same event start its call twice.
    for (stage::Touch* touch : touches) {
        const stage::Vec2 p = convertToNodeSpace(touch->getLocation());
        stage::Node* maker = getChildByTag(1);
        if (maker && maker->getBoundingBox().containsPoint(p)) soundCompanyVoice(1);
        stage::Node* holder = getChildByTag(2);
        if (holder && holder->getBoundingBox().containsPoint(p)) soundCompanyVoice(2);
    }
}

void CompanyScene::removeTouchListener() {
    // A second call finds the pointer reset and does nothing.
    if (!touchListener_) return;
    stage::Director::getInstance()->getEventDispatcher().removeEventListener(touchListener_.get());
    touchListener_.reset();
}
