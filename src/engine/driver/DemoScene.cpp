/*
 * Builds a scene with an image, two squares changed by timers and a marker that follows the
 * finger. Nodes are placed at fractions of the visible size, so the layout scales with the window.
 * The lambdas hold raw node pointers while the scene owns the nodes, so each schedule and the
 * touch listener is tied to the very node it uses.
 */
#include "engine/driver/DemoScene.h"

#include "engine/core/Director.h"
#include "engine/core/Sprite.h"

namespace stage::driver {

namespace {

// Without an image, the rectangle alone gives the sprite its size.
std::unique_ptr<Sprite> square(Color3B c, float side) {
    auto s = Sprite::create();
    s->setTextureRect({0, 0, side, side});
    s->setColor(c);
    return s;
}

}  // namespace

std::unique_ptr<Scene> createDemoScene() {
    Director* d = Director::getInstance();
    const Size size = d->getVisibleSize();
    const Vec2 origin = d->getVisibleOrigin();
    auto scene = Scene::create();
    auto bg = LayerColor::create({40, 60, 90, 255});
    scene->addChild(std::move(bg), 0, kDemoBackground);

    // An image from the asset tree when there is one (else an empty sprite).
    auto picture = Sprite::create("img/titleLogo.png");
    picture->setPosition(origin.x + size.width / 2, origin.y + size.height * 0.75f);
    scene->addChild(std::move(picture), 1, kDemoImage);

    // The scene takes ownership here; the returned pointer is what the timer below works with.
    Sprite* spinner = scene->addChild(square({240, 180, 60}, size.width / 6), 2, kDemoSpinner);
    spinner->setPosition(origin.x + size.width / 3, origin.y + size.height / 2);
    // Scaling by dt makes the speed independent of the frame rate: at 60 fps each frame adds 1.5.
    spinner->schedule(
        [spinner](float dt) { spinner->setRotation(spinner->getRotation() + 90 * dt); }, 0, "spin");

    Sprite* blinker = scene->addChild(square({90, 200, 120}, size.width / 6), 2, kDemoBlinker);
    blinker->setPosition(origin.x + size.width * 2 / 3, origin.y + size.height / 2);
    // Flips between 255 and 96, so a full blink takes two seconds.
    blinker->schedule(
        [blinker](float) { blinker->setOpacity(blinker->getOpacity() == 255 ? 96 : 255); }, 1.0f,
        "blink");

    Sprite* marker = scene->addChild(square({255, 255, 255}, size.width / 20), 3, kDemoMarker);
    marker->setPosition(origin.x + size.width / 2, origin.y + size.height / 4);
    auto touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [marker](Touch* t, Event*) {
        marker->setPosition(t->getLocation());
        return true;
    };
    touch->onTouchMoved = [marker](Touch* t, Event*) { marker->setPosition(t->getLocation()); };
    d->getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, marker);
    return scene;
}

}  // namespace stage::driver
