/*
 * Builds the fortune panel as one layer, then only fades its backdrop and handles touches. init()
 * obtains today's fortune first, because the picture, texts, stars and colour are all made from
 * it, and saves a new draw last. Everything is placed relative to the centre of the background
 * card and scaled by the screen width. The touch listener lives from onEnter to onExit, so it
 * exists only while the panel is in a scene. Closing goes through a gate shared with the slide,
 * which this layer does not move itself.
 */
#include "scenes/home/fortune/ModalFortuneTellingLayer.h"

#include <algorithm>
#include <string>

#include "app/analytics/Analytics.h"
#include "app/constants/Constants.h"
#include "data/VoiceManager.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Clock.h"
#include "engine/system/Random.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/common/PanelSlide.h"
#include "scenes/common/ScreenLayout.h"
#include "scenes/home/fortune/FortuneTables.h"

using kiraru::scenes::FortuneDraw;
using kiraru::scenes::kBrown;
using kiraru::scenes::kWhite;
using kiraru::scenes::LabelStyle;
using kiraru::scenes::makeLabel;

namespace {

constexpr const char* kFont = "fonts/hiraginoMaru5ProW4.otf";
constexpr stage::Color4B kRedOrange{233, 83, 33, 255};
constexpr stage::Color4B kGreyShadow{166, 166, 166, 255};

stage::Color4B toColor(kiraru::Rgba c) {
    return {c.r, c.g, c.b, c.a};
}

// A count of zero or less gives an empty string.
std::string repeat(const char* piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

}  // namespace

ModalFortuneTellingLayer::ModalFortuneTellingLayer() = default;

// Covers a panel destroyed with its listener still registered; after onExit swallow_ is already
// empty. The director is tested because it may be null at this point.
ModalFortuneTellingLayer::~ModalFortuneTellingLayer() {
    if (swallow_) {
        if (auto* d = stage::Director::getInstance())
            d->getEventDispatcher().removeEventListener(swallow_.get());
    }
}

std::unique_ptr<ModalFortuneTellingLayer> ModalFortuneTellingLayer::create() {
    auto layer = std::make_unique<ModalFortuneTellingLayer>();
    layer->init();
    return layer;
}

bool ModalFortuneTellingLayer::init() {
    // 1. Screen view.
    reportScreenView("Fortune_Uranai Scene");

    // 2. The backdrop darkens to 140 over seven ticks.
    schedule([this](float) { fadeBackdrop(); }, 0.01666f, "fade");
    // Starts fully transparent, and fadeBackdrop raises the opacity. As a child of the panel it
    // moves along with it during the slide.
    auto backdrop = stage::LayerColor::create({0, 0, 0, 0});
    backdrop->setScale(3, 6);
    backdrop_ = addChild(std::move(backdrop), 0, kBackdropTag);

    // 3. Layout unit.
    const auto layout = kiraru::scenes::ScreenLayout::measure();
    const float w = layout.w, h = layout.h;
    // Offsets below are written for a width of 1242: s is 1 there and 0.5 on a width of 621, where
    // an offset of 250 becomes 125.
    s_ = w / 1242;
    const float s = s_;

    // 4.-5. Today's draw, or the stored one.
    stage::SettingsStore* settings = stage::SettingsStore::current();
    // Without a settings store the defaults of Fortune are shown: animal 1, one star in each row,
    // place 0, which gives an empty label, and colour 1. newDraw_ stays false, so nothing is
    // saved.
    if (settings) {
        const int today = FortuneDraw::dateNumber(stage::Clock::shared().local());
        const auto opening = FortuneDraw::open(*settings, stage::Random::shared(), today);
        fortune_ = opening.fortune;
        newDraw_ = opening.newDraw;
    }

    // 6. The animal's four fields.
    auto fields = VoiceManager::split(kiraru::scenes::getCharaDetail(fortune_.chara), ",");
    // A missing content file or a short row yields fewer than four fields; the added empty ones
    // keep the fixed indexes 0 to 3 below valid. Extra fields are kept and ignored.
    fields.resize(std::max<size_t>(fields.size(), 4));
    const std::string& name = fields[0];

    // 7. Background card.
    auto bg = stage::Sprite::create("img/fortune_bga.png");
    bg->setPosition(w / 2, h / 2);
    bg->setScale(s);
    // Position and size must be read before the sprite is moved into addChild. The height already
    // includes the scale, so the fractions of bh used below are distances on the card as
    // displayed.
    p_ = bg->getPosition();
    bw_ = bg->getContentSize().width * s;
    bh_ = bg->getContentSize().height * s;
    addChild(std::move(bg), 0);
    const stage::Vec2 P = p_;
    const float bh = bh_;

    // 8. The animal's picture.
    auto picture = stage::Sprite::create(kiraru::scenes::charaPicture(fortune_.chara));
    picture->setPosition(P.x, P.y + 0.215f * bh);
    picture->setScale(1.5f * s);
    addChild(std::move(picture), 50);

    // 9. Name line: the brackets with blanks as wide as the name, and the name over them.
    const int n = static_cast<int>(name.size() / 3);
    const LabelStyle nameStyle{
        .font = kFont, .size = 50, .color = kBrown, .outline = {kWhite, 6}, .scale = s};
    // The blank count is the name's byte length divided by 3, since kana and common kanji take
    // three bytes each in UTF-8. A name of four kana has 12 bytes and gets four full-width blanks.
    auto brackets = makeLabel("「" + repeat("　", n) + "」だよ。", nameStyle);
    brackets->setPosition(P);
    addChild(std::move(brackets), 200);
    LabelStyle redName = nameStyle;
    redName.color = kRedOrange;
    // One blank stands in for the opening bracket and four for the closing bracket and the words
    // after it. Both strings then have the same number of full-width characters, so centring them
    // on the same point puts the red name exactly in the gap.
    auto nameLabel = makeLabel("　" + name + "　　　　", redName);
    nameLabel->setPosition(P);
    addChild(std::move(nameLabel), 200);

    // 10. Scientific name, taxonomy, genus and species.
    const LabelStyle facts{
        .font = kFont, .size = 35, .color = kBrown, .anchor = {0, 0.5f}, .scale = s};
    const float factY[3] = {P.y - 0.062f * bh, P.y - 0.1f * bh, P.y - 0.133f * bh};
    for (int i = 0; i < 3; ++i) {
        auto line = makeLabel(fields[static_cast<size_t>(i + 1)], facts);
        line->setPosition(P.x - 250 * s, factY[i]);
        addChild(std::move(line), 200);
    }

    // 11. Lucky place.
    auto place = makeLabel(kiraru::scenes::getLuckPlace(fortune_.place),
                           {.font = kFont, .size = 40, .color = kBrown, .scale = s});
    place->setPosition(P.x - 235 * s, P.y - 0.325f * bh);
    addChild(std::move(place), 200);

    // 12. Lucky colour, in itself; the light ones get a grey shadow. Outside the table: no
    // text, transparent.
    const int c = fortune_.color;
    // Guards both table lookups below, as a stored colour is not range-checked when it is read.
    const bool known = c >= 0 && c < kiraru::kLuckyColorCount;
    LabelStyle colorStyle{.font = kFont,
                          .size = 40,
                          .color = known ? toColor(kiraru::kLuckyColors[static_cast<size_t>(c)])
                                         : stage::Color4B{0, 0, 0, 0},
                          .scale = s};
    if (c == 1 || c == 2 || c == 5)
        colorStyle.shadow = kiraru::scenes::Shadow{kGreyShadow, {1, -1}};
    auto color = makeLabel(
        known ? std::string(kiraru::kLuckyColorNames[static_cast<size_t>(c)]) : std::string(),
        colorStyle);
    color->setPosition(P.x + 227 * s, P.y - 0.325f * bh);
    addChild(std::move(color), 200);

    // 13. Stars.
    const float starY = P.y - 0.215f * bh;
    createStars(0, fortune_.money, {P.x - 407 * s, starY});
    createStars(1, fortune_.love, {P.x - 97 * s, starY});
    createStars(2, fortune_.work, {P.x + 208 * s, starY});

    // 14. Close button.
    auto close =
        stage::MenuItemImage::create("img/fortune_btn_close.png", "img/fortune_btn_close.png",
                                     [this](stage::MenuItem*) { menuCloseCallback(); });
    close->setScale(1.2f * s);
    auto menu = stage::Menu::createWithItems(std::move(close));
    menu->setPosition(P.x, P.y - 0.41f * bh);
    addChild(std::move(menu), 150);

    // 15. A new draw is stored once the panel shows it.
    if (newDraw_ && settings) FortuneDraw::store(*settings, fortune_);

    // 16. The swallowing listener is registered when the panel joins the scene (onEnter).
    return true;
}

// swallow_ also serves as the mark that a listener is registered, so entering twice without an
// exit adds no second one.
void ModalFortuneTellingLayer::onEnter() {
    stage::Layer::onEnter();
    auto* d = stage::Director::getInstance();
    if (swallow_ || !d) return;
    // Nothing under the open panel reacts: every touch is claimed and swallowed here.
    swallow_ = stage::EventListenerTouchOneByOne::create();
    swallow_->setSwallowTouches(true);
    swallow_->onTouchBegan = [](stage::Touch*, stage::Event*) { return true; };
    d->getEventDispatcher().addEventListenerWithSceneGraphPriority(swallow_, this);
}

// Clearing swallow_ lets a later onEnter register a fresh listener and leaves the destructor
// nothing to remove.
void ModalFortuneTellingLayer::onExit() {
    if (swallow_) {
        if (auto* d = stage::Director::getInstance())
            d->getEventDispatcher().removeEventListener(swallow_.get());
        swallow_.reset();
    }
    stage::Layer::onExit();
}

// Steps run 0, 20, 40 up to 120 and 140. At 140 the test fails, so later ticks of the timer change
// nothing.
void ModalFortuneTellingLayer::fadeBackdrop() {
    const int opacity = backdrop_->getOpacity();
    if (opacity <= 125) backdrop_->setOpacity(static_cast<uint8_t>(opacity + 20));
}

// Stars stand 50 design units apart, starting at the given position: with s_ at 1 the third is 100
// to the right. A count of 3 fills stars 1 to 3, a count of 0 still fills the first, and a count
// above 5 fills all five. An unknown type is clamped to the nearest icon.
void ModalFortuneTellingLayer::createStars(int type, int count, stage::Vec2 position) {
    static constexpr const char* kIcons[3] = {"img/f_money.png", "img/f_love.png",
                                              "img/f_work.png"};
    const char* icon = kIcons[std::clamp(type, 0, 2)];
    for (int i = 1; i <= 5; ++i) {
        // The first star is always filled.
        auto star = stage::Sprite::create(i <= count || i == 1 ? icon : "img/f_norm.png");
        star->setPosition(position.x + 50 * s_ * static_cast<float>(i - 1), position.y);
        star->setScale(s_);
        addChild(std::move(star), 170);
    }
}

// A refused tap leaves the panel as it is. The parent took over the panel in addChild, so removal
// comes last and no member is used after it.
void ModalFortuneTellingLayer::menuCloseCallback() {
    // No closing animation: the panel leaves at once.
    if (kiraru::scenes::takePanelCloseGate()) removeFromParent();
}
