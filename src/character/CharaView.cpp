/*
 * Turns finger events into gaze and tap calls on the shared CharaManager. A single-finger press or
 * move is stored in touchMgr as a device point, and later events read that stored point through
 * the matrices of CharaViewBase. A release centres the gaze first, then taps.
 */
#include "character/CharaView.h"

#include "character/CharaManager.h"
#include "character/TouchManager.h"
#include "engine/core/Touch.h"
#include "engine/system/Log.h"

CharaView::CharaView() {
    stage::logDebug("hello");
}

std::unique_ptr<CharaView> CharaView::createDrawNode() {
    return std::make_unique<CharaView>();
}

void CharaView::touchesBegan(const std::vector<stage::Touch*>& touches) {
    if (touches.size() != 1) return;
    const stage::Vec2 p = devicePoint(*touches[0]);
    touchMgr->touchesBegan(p.x, p.y);
}

void CharaView::touchesMoved(const std::vector<stage::Touch*>& touches) {
    // The gaze goes to the point recorded before this move.
    const float viewX = transformViewX(touchMgr->getX());
    const float viewY = transformViewY(touchMgr->getY());
    if (touches.size() == 1) {
        const stage::Vec2 p = devicePoint(*touches[0]);
        touchMgr->touchesMoved(p.x, p.y);
    }
    // Runs for moves of several fingers too; those leave the stored point alone, so the gaze
    // target stays put.
    CharaManager::getInstance()->onDrag(viewX, viewY);
}

void CharaView::touchesEnded(const std::vector<stage::Touch*>& touches) {
    CharaManager* manager = CharaManager::getInstance();
    manager->onDrag(0, 0);
    if (touches.size() != 1) return;
    const float x = transformScreenX(touchMgr->getX());
    const float y = transformScreenY(touchMgr->getY());
    stage::logDebug("touchesEnded x:%.2f y:%.2f", x, y);
    // Taps use screen coordinates, while the gaze above uses view coordinates.
    manager->onTap(x, y);
}
