/*
 * Builds one scene that shows the widgets side by side: labels, sound buttons, a scroll list, an
 * edit box, and animated sprites with particles. Each node is created, set up and then moved into
 * its parent, which owns it from then on. Where a node is needed afterwards, the code keeps the
 * plain pointer that addChild returns. Positions and tags come from the shared layout header, and
 * the z orders passed to addChild decide what covers what. Sounds go through the current audio
 * output, looked up anew at each use.
 */
#include "DemoScene.h"

#include <string>

#include "DemoLayout.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/Animate.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ParticleSystemNode.h"
#include "engine/ui/ScrollView.h"

namespace stage_demo {

using namespace stage;

namespace {

constexpr const char* kFont = "fonts/JKG-M_3.ttf";
constexpr Color4B kBrown{89, 42, 30, 255};

// The caller gets ownership and can still style the label before adding it to a parent.
std::unique_ptr<Label> label(const std::string& text, float size, Vec2 at) {
    auto l = Label::createWithTTF(text, kFont, size);
    l->setPosition(at);
    return l;
}

void addButton(Menu& menu, int tag, float x, const std::string& caption,
               MenuItem::Callback callback) {
    auto item = MenuItemImage::create("img/button.png", "img/button_pressed.png",
                                      "img/button_disabled.png", std::move(callback));
    item->setPosition(x, kButtonRowY);
    // The caption is a child of the button, so its place is measured from the button's own corner:
    // (75, 30) is the middle of 150 x 60. It also moves along with the button.
    auto text = label(caption, 24, {kButtonW / 2, kButtonH / 2});
    text->enableOutline(kBrown, 2);
    item->addChild(std::move(text), 5);
    menu.addChild(std::move(item), 0, tag);
}

// Golden sparks that turn pink, shrink and fade out. At 60 a second and at most 1.8 s of life,
// about 108 are alive at once, below the limit of 120, so the limit does not hold back the
// emission.
ParticleConfig sparkle() {
    ParticleConfig c;
    c.emitterType = EmitterType::Gravity;
    c.duration = -1;
    c.maxParticles = 120;
    c.emissionRate = 60;
    c.angle = 90;
    c.angleVariance = 40;
    c.speed = 90;
    c.speedVariance = 20;
    c.particleLifespan = 1.5f;
    c.particleLifespanVariance = 0.3f;
    c.startColor = {1.0f, 0.85f, 0.3f, 1.0f};
    c.finishColor = {1.0f, 0.3f, 0.6f, 0.0f};
    c.startParticleSize = 22;
    c.finishParticleSize = 6;
    // Pulls against the launch speed: 90 - 60 × 1.5 = 0, so an average spark going straight up
    // stops rising just as its life ends.
    c.gravityY = -60;
    c.blendFuncSource = 770;
    c.blendFuncDestination = 1;  // additive glow
    return c;
}

}  // namespace

std::unique_ptr<Scene> createWidgetDemoScene() {
    auto scene = Scene::create();
    // The lowest z order in the scene, so the background stays behind everything else.
    scene->addChild(LayerColor::create({kBackground[0], kBackground[1], kBackground[2], 255}), -10);

    // ---- labels ----
    auto title = label("ステージ デモ Widgets", 48, {kTitleX, kTitleY});
    // Styling has to come before addChild, because std::move leaves title empty. The same holds
    // for the nodes below.
    title->enableOutline({kTitleOutline[0], kTitleOutline[1], kTitleOutline[2], 255}, 6);
    scene->addChild(std::move(title), 200);

    auto shadowed = label("かげつきラベル Shadow", 36, {kShadowLabelX, kShadowLabelY});
    shadowed->setTextColor({243, 152, 0, 255});
    shadowed->enableOutline({255, 255, 255, 255}, 3);
    shadowed->enableShadow({kShadowColor[0], kShadowColor[1], kShadowColor[2], 255}, {5, -5});
    scene->addChild(std::move(shadowed), 200);

    // Made directly rather than through label(), which takes neither a wrapping width nor another
    // font. Lines break at a width of 520.
    auto wrapped = Label::createWithTTF(
        "ながいぶんしょうは さいだいの はばで おりかえし、ぎょうを そろえて ならべます。",
        "fonts/hiraginoMaru5ProW4.otf", 26, 520, TextAlign::Center);
    wrapped->setPosition(kWrappedX, kWrappedY);
    wrapped->enableOutline({0, 0, 0, 255}, 2);
    scene->addChild(std::move(wrapped), 200);

    auto spaced = label("LETTER SPACING 16", 28, {kSpacedX, kSpacedY});
    spaced->setAdditionalKerning(16);
    spaced->setTextColor({233, 83, 33, 255});
    spaced->enableOutline({255, 255, 255, 255}, 4);
    scene->addChild(std::move(spaced), 200);

    // ---- menu: sounds through the app's audio output ----
    Label* status =
        scene->addChild(label("voice: idle", 26, {kStatusX, kStatusY}), 200, kTagStatus);
    auto menu = Menu::create();
    // With the menu at the origin, the button positions are also scene positions.
    menu->setPosition(0, 0);
    // The output is looked up when the button is pressed, not when the scene is built. Without one
    // the press does nothing.
    addButton(*menu, kTagEffect, kEffectButtonX, "effect", [](MenuItem*) {
        if (AudioOutput* out = AudioOutput::current()) {
            out->setEffectsVolume(0.5f);
            out->playEffect(kEffectSound);
        }
    });
    addButton(*menu, kTagVoice, kVoiceButtonX, "voice", [](MenuItem*) {
        if (AudioOutput* out = AudioOutput::current()) out->playVoice(kVoiceSound, false);
    });
    addButton(*menu, kTagStop, kStopButtonX, "stop", [](MenuItem*) {
        if (AudioOutput* out = AudioOutput::current()) {
            out->stopVoice();
            out->stopAllEffects();
        }
    });
    // This button is disabled below, so its sound should never be asked for; the demo writes no
    // file of that name.
    addButton(*menu, kTagDisabled, kDisabledButtonX, "off", [](MenuItem*) {
        if (AudioOutput* out = AudioOutput::current()) out->playEffect("se/never.wav");
    });
    // addButton returns no pointer, so the item is found by its tag. This must happen before the
    // menu is moved into the scene.
    static_cast<MenuItem*>(menu->getChildByTag(kTagDisabled))->setEnabled(false);
    scene->addChild(std::move(menu), 150);
    // Asks the output itself instead of relying on the buttons, so the text also goes back to idle
    // when the voice ends by itself. The captured plain pointer is the node that holds the
    // schedule.
    status->schedule(
        [status](float) {
            AudioOutput* out = AudioOutput::current();
            status->setString(out && out->isVoicePlaying() ? "voice: playing" : "voice: idle");
        },
        0, "status");

    // ---- scroll view: bright rows, clipped to the view ----
    auto list = ScrollView::create({kScrollW, kScrollH});
    list->setPosition(kScrollX, kScrollY);
    // 15 rows of 60 make 900, three times the visible height of 300.
    list->setContentSize({kScrollW, kRowH * kRows});
    Node* container = list->getContainer();
    for (int i = 0; i < kRows; ++i) {
        auto row = Sprite::create();
        // A sprite without a picture serves as a plain coloured block. It is 4 lower than the row,
        // and the 2 added to its position leaves half of that gap on each side.
        row->setTextureRect({0, 0, kScrollW, kRowH - 4});
        row->setColor(i % 2 ? Color3B{255, 60, 169} : Color3B{207, 255, 60});
        row->setAnchorPoint({0, 0});
        // Y points up, so the first row gets the highest place: row 0 sits at 60 × 14 + 2 = 842
        // and row 14 at 2. The anchor at (0, 0) makes this the lower left corner.
        row->setPosition(0, kRowH * (kRows - 1 - i) + 2);
        container->addChild(std::move(row));
        // Placed at the middle of the full row height: the first text is at (190, 870).
        auto text = label("ぎょう " + std::to_string(i + 1), 26,
                          {kScrollW / 2, kRowH * (kRows - 1 - i) + kRowH / 2});
        text->setTextColor({0, 0, 0, 255});
        container->addChild(std::move(text), 1);
    }
    // 300 - 900 = -600 moves the list down until its top edge at 900 meets the top of the view at
    // 300.
    list->setContentOffset({0, kScrollH - kRowH * kRows});  // the top row first
    scene->addChild(std::move(list), 100, kTagScroll);

    // ---- edit box ----
    auto edit = EditBox::create({kEditW, kEditH}, "img/edit_box.png");
    edit->setPosition(kEditX, kEditY);
    edit->setFont("fonts/hiraginoMaru5ProW4.otf", 30);
    edit->setFontColor({0, 0, 0, 255});
    edit->setPlaceHolder("20もじまでにゅうりょくできます。");
    // The placeholder tells the user the same limit of 20 characters, so change both together.
    edit->setMaxLength(20);
    scene->addChild(std::move(edit), 200, kTagEditBox);

    // ---- colour layer, animation, actions, particles ----
    auto layer = LayerColor::create({60, 124, 255, 160});
    layer->setContentSize({kLayerSide, kLayerSide});
    layer->setPosition(kLayerX, kLayerY);
    scene->addChild(std::move(layer), 50, kTagLayer);

    auto animated = Sprite::create("img/sheet.png", {0, 0, 64, 64});
    animated->setPosition(kAnimatedX, kAnimatedY);
    // The plain pointer is kept because runAction needs the node after animated has been moved
    // away.
    Sprite* anim = scene->addChild(std::move(animated), 60, kTagAnimated);
    // Four frames of 64 x 64 at 0.25 s each make one round a second. The numbers must match the
    // sheet the asset writer draws.
    runAction(anim, RepeatForever::create(
                        Animate::create(Animation::fromSheet("img/sheet.png", 64, 64, 4, 0.25f))));

    auto mover = Sprite::create();
    mover->setTextureRect({0, 0, 24, 24});
    mover->setColor({255, 255, 255});
    mover->setPosition(460, 560);
    Sprite* m = scene->addChild(std::move(mover), 60);
    // The steps cancel out, +120 against -120 and 1.5 back to 1.0, so repeating does not make the
    // square drift or grow. One round takes 2.5 s, between x 460 and 580.
    runAction(m, RepeatForever::create(
                     sequence(MoveBy::create(1, {120, 0}), ScaleTo::create(0.25f, 1.5f),
                              ScaleTo::create(0.25f, 1.0f), MoveBy::create(1, {-120, 0}))));
    Sprite* pulse = scene->addChild(Sprite::create(), 60);
    pulse->setTextureRect({0, 0, 24, 24});
    pulse->setColor({255, 60, 65});
    pulse->setPosition(600, 440);
    // Ends faded in, as it began, so each 1.2 s round joins the next without a jump.
    runAction(pulse, RepeatForever::create(
                         sequence(fadeOut(0.5f), DelayTime::create(0.2f), fadeIn(0.5f))));

    auto particles = ParticleSystemNode::create(sparkle(), 7);
    particles->setPosition(kParticlesX, kParticlesY);
    // The highest z order in the scene, so the sparks are drawn over the other widgets.
    scene->addChild(std::move(particles), 300, kTagParticles);
    return scene;
}

}  // namespace stage_demo
