/*
 * Ties a scene node to the touch dispatcher and the renderer. Entering the stage builds the touch
 * record and both matrices and registers one listener, whose callbacks pass events to the subclass
 * handlers. Leaving drops the touch record and matrices but keeps the listener, so callbacks and
 * transforms check for them first. Drawing queues a command that updates the shared CharaManager
 * under the node's transform.
 */
#include "character/CharaViewBase.h"

#include "character/CharaManager.h"
#include "character/TouchManager.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Renderer.h"
#include "engine/core/Touch.h"
#include "puppet/framework/Matrix44.h"
#include "puppet/framework/ViewMatrix.h"

CharaViewBase::CharaViewBase() = default;

CharaViewBase::~CharaViewBase() {
    // The handlers point at this view: they must not outlive it.
    delToucheEvent();
}

void CharaViewBase::onEnter() {
    stage::Node::onEnter();
    stage::Director* director = stage::Director::getInstance();
    const stage::Size design = director ? director->getWinSize() : stage::Size{1, 1};
    const float w = design.width, h = design.height;

    touchMgr = std::make_unique<TouchManager>();
    deviceToScreen = std::make_unique<puppet::framework::Matrix44>();
    // The move to the centre must come before the scaling. Both axes divide by the width, so the
    // aspect ratio holds: in a 640 x 960 design the device point (640, 0) becomes (320 * 2/640,
    // -480 * -2/640) = (1, 1.5).
    deviceToScreen->multTranslate(-w * 0.5f, -h * 0.5f);
    deviceToScreen->multScale(2.0f / w, -2.0f / w);
    viewMatrix = std::make_unique<puppet::framework::ViewMatrix>();
    // Counted from here, so a release made before this view entered does not stop it from creating
    // the manager anew.
    releasesAtEnter = CharaManager::getReleaseCount();

    if (!director) return;
    delToucheEvent();  // entering again keeps one listener
    listener = stage::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<stage::Touch*>& touches, stage::Event*) {
        // The subclass handlers use touchMgr without a check of their own, so this test has to
        // stay in front of them.
        if (touchMgr) touchesBegan(touches);
    };
    listener->onTouchesMoved = [this](const std::vector<stage::Touch*>& touches, stage::Event*) {
        if (touchMgr) touchesMoved(touches);
    };
    listener->onTouchesEnded = [this](const std::vector<stage::Touch*>& touches, stage::Event*) {
        if (touchMgr) touchesEnded(touches);
    };
    director->getEventDispatcher().addEventListenerWithFixedPriority(listener, kTouchPriority);
}

void CharaViewBase::onExit() {
    // The listener stays until delToucheEvent; while the view is off stage it does nothing.
    touchMgr.reset();
    deviceToScreen.reset();
    viewMatrix.reset();
    stage::Node::onExit();
}

void CharaViewBase::delToucheEvent() {
    if (!listener) return;
    // The dispatcher is given the raw pointer, so the removal comes before the reset below.
    // Calling this twice is harmless, as the second call finds no listener.
    if (stage::Director* director = stage::Director::getInstance())
        director->getEventDispatcher().removeEventListener(listener.get());
    listener.reset();
}

void CharaViewBase::draw(stage::Renderer& renderer, const stage::Mat4& nodeToWorld) {
    // A screen that released the manager while it fades out must not bring it back: the next
    // screen's view does that.
    const unsigned releases = releasesAtEnter;
    // The command captures the count by value and not the view, so running it reads no member of
    // this node.
    renderer.addCustomCommand(
        getGlobalZOrder(),
        [releases](const stage::Mat4& transform) {
            if (!CharaManager::peekInstance() && CharaManager::getReleaseCount() != releases)
                return;
            stage::Director* director = stage::Director::getInstance();
            if (!director) return;
            director->pushMatrix(stage::MatrixStackType::ModelView);
            director->loadMatrix(stage::MatrixStackType::ModelView, transform);
            CharaManager::getInstance()->onUpdate();
            director->popMatrix(stage::MatrixStackType::ModelView);
        },
        nodeToWorld);
}

float CharaViewBase::transformScreenX(float deviceX) const {
    return deviceToScreen ? deviceToScreen->transformX(deviceX) : 0.0f;
}

float CharaViewBase::transformScreenY(float deviceY) const {
    return deviceToScreen ? deviceToScreen->transformY(deviceY) : 0.0f;
}

float CharaViewBase::transformViewX(float deviceX) const {
    return viewMatrix ? viewMatrix->invertTransformX(transformScreenX(deviceX)) : 0.0f;
}

float CharaViewBase::transformViewY(float deviceY) const {
    return viewMatrix ? viewMatrix->invertTransformY(transformScreenY(deviceY)) : 0.0f;
}

stage::Vec2 CharaViewBase::devicePoint(const stage::Touch& touch) {
    const stage::Director* director = stage::Director::getInstance();
    const float h = director ? director->getWinSize().height : 0.0f;
    const stage::Vec2 p = touch.getLocation();
    // Flips Y: with a height of 960, a touch at y 900, near the top, becomes 60.
    return {p.x, h - p.y};
}
