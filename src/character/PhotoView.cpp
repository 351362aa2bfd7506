/*
 * Turns finger moves into small fixed steps that are handed to CharaManager as move and scale
 * amounts. Step size does not depend on finger speed, only on the direction of change between a
 * touch's previous and current location. The pinching flag links the handlers: a two-finger move
 * sets it and the next touch start clears it.
 */
#include "character/PhotoView.h"

#include <cmath>

#include "character/CharaManager.h"
#include "character/TouchManager.h"
#include "engine/core/Touch.h"
#include "engine/system/Log.h"

namespace {

float sign(float now, float before) {
    if (now > before) return 1;
    if (now < before) return -1;
    return 0;
}

}  // namespace

PhotoView::PhotoView() {
    stage::logDebug("DrawNode");
}

std::unique_ptr<PhotoView> PhotoView::createDrawNode() {
    return std::make_unique<PhotoView>();
}

void PhotoView::updateModelMove(float dx, float dy) {
    CharaManager::getInstance()->addMoveParam(dx, dy);
}

void PhotoView::updateModelScale(float delta) {
    CharaManager::getInstance()->addScaleParam(delta);
}

void PhotoView::updateModelRotate(float delta) {
    CharaManager::getInstance()->addRotateParam(delta);
}

int PhotoView::roundedDistance(stage::Vec2 a, stage::Vec2 b) {
    // The coarse steps filter out finger jitter: going from 38 to 41 points changes 30 to 40 and
    // scales once, while 41 to 48 stays at 40 and does nothing.
    const int d = static_cast<int>(std::hypot(a.x - b.x, a.y - b.y) + 0.5f);
    return d / 10 * 10;
}

void PhotoView::touchesBegan(const std::vector<stage::Touch*>& touches) {
    pinching = false;
    if (touches.size() != 1) return;
    const stage::Vec2 p = devicePoint(*touches[0]);
    touchMgr->touchesBegan(p.x, p.y);
}

void PhotoView::touchesMoved(const std::vector<stage::Touch*>& touches) {
    if (touches.size() == 2) {
        pinching = true;
        const int now = roundedDistance(touches[0]->getLocation(), touches[1]->getLocation());
        const int before =
            roundedDistance(touches[0]->getPreviousLocation(), touches[1]->getPreviousLocation());
        if (before < now) updateModelScale(kScaleStep);
        if (before > now) updateModelScale(-kScaleStep);
        return;
    }
    if (touches.size() != 1 || pinching) return;
    const stage::Vec2 now = touches[0]->getLocation();
    const stage::Vec2 before = touches[0]->getPreviousLocation();
    // Uses design locations with Y up, unflipped. A move 3 points left with no vertical change
    // gives (-0.4, 0).
    updateModelMove(sign(now.x, before.x) * kMoveStep, sign(now.y, before.y) * kMoveStep);
}

void PhotoView::touchesEnded(const std::vector<stage::Touch*>& touches) {
    CharaManager::getInstance()->onDrag(0, 0);
    if (touches.size() != 1) return;
    // Moves are not recorded in this view, so this is where the last single-finger touch began.
    const float x = transformScreenX(touchMgr->getX());
    const float y = transformScreenY(touchMgr->getY());
    stage::logDebug("touchesEnded x:%.2f y:%.2f", x, y);
}
