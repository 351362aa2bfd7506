/*
 * Follows one touch from press to release and keeps its state in two fields: tracking_ says that a
 * touch is claimed, selected_ which item it holds at the moment. While tracking, selected_ may be
 * null, because the finger can slide off an item and back onto one. itemAt() makes the hit
 * decision for press, move and release alike, and the scroll view checks walk up the parents each
 * time. The listener's callbacks capture this menu, so it is removed in onExit() and in the
 * destructor.
 */
#include "engine/ui/Menu.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/ui/ScrollView.h"

namespace stage {

Menu::Menu() {
    setCascadeColorEnabled(true);
}

Menu::~Menu() {
    if (listener_) {
        if (Director* d = Director::getInstance()) {
            d->getEventDispatcher().removeEventListener(listener_.get());
        }
    }
}

void Menu::onEnter() {
    Layer::onEnter();
    if (listener_) return;
    Director* d = Director::getInstance();
    if (!d) return;
    listener_ = EventListenerTouchOneByOne::create();
    // Inside a scroll view the touch is shared with it, so dragging on a button scrolls.
    bool inList = false;
    // Looked up on entering, when the parents are known; a scroll view at any depth above counts.
    for (const Node* p = getParent(); p && !inList; p = p->getParent()) {
        inList = dynamic_cast<const ScrollView*>(p) != nullptr;
    }
    listener_->setSwallowTouches(!inList);
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    listener_->onTouchCancelled = [this](Touch*, Event*) { touchCancelled(); };
    d->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void Menu::onExit() {
    if (listener_) {
        if (Director* d = Director::getInstance()) {
            d->getEventDispatcher().removeEventListener(listener_.get());
        }
        listener_.reset();
    }
    // An item still held is let go here, since no end of the touch will arrive once the listener
    // is gone.
    touchCancelled();
    Layer::onExit();
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
    // Starts at minus one padding because the loop adds one per item, while only the gaps between
    // items count. Three items 40 high with padding 5 give 130, so y starts at 65 and the centres
    // land at 45, 0 and -45.
    float height = -padding;
    for (const auto& child : getChildren()) {
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    float y = height / 2;
    for (const auto& child : getChildren()) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

// With nested scroll views the point must lie inside the view of each one.
bool Menu::insideClipping(Vec2 worldPoint) const {
    for (const Node* p = getParent(); p; p = p->getParent()) {
        if (const auto* list = dynamic_cast<const ScrollView*>(p)) {
            if (!list->getViewRectInWorld().containsPoint(worldPoint)) return false;
        }
    }
    return true;
}

bool Menu::listIsDragging() const {
    for (const Node* p = getParent(); p; p = p->getParent()) {
        if (const auto* list = dynamic_cast<const ScrollView*>(p); list && list->isDragging()) {
            return true;
        }
    }
    return false;
}

MenuItem* Menu::itemAt(Vec2 worldPoint) const {
    if (!insideClipping(worldPoint)) return nullptr;
    const auto& children = getChildren();
    // Front-most first: the last drawn wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(it->get());
        // A skipped item does not block the search, so an enabled item behind a disabled one can
        // still be hit.
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const Vec2 local = item->convertToNodeSpace(worldPoint);
        const Size s = item->getContentSize();
        if (Rect{0, 0, s.width, s.height}.containsPoint(local)) return item;
    }
    return nullptr;
}

bool Menu::touchBegan(Touch* touch) {
    // A second finger is refused while the first is tracked, so it cannot replace the held item.
    if (tracking_ || !enabled_) return false;
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    selected_ = itemAt(touch->getLocation());
    if (!selected_) return false;
    tracking_ = true;
    selected_->selected();
    return true;
}

void Menu::touchMoved(Touch* touch) {
    if (!tracking_) return;
    if (listIsDragging()) {
        // The list took the gesture: let go of the item without activating it.
        if (selected_) selected_->unselected();
        // tracking_ stays set, so the touch remains claimed until it ends or is cancelled.
        selected_ = nullptr;
        return;
    }
    MenuItem* now = itemAt(touch->getLocation());
    if (now == selected_) return;
    if (selected_) selected_->unselected();
    selected_ = now;
    if (selected_) selected_->selected();
}

void Menu::touchEnded(Touch* touch) {
    if (!tracking_) return;
    // Both fields are reset before activate(), which runs the item's callback and is the last
    // step, so the menu is ready for a new touch by then.
    tracking_ = false;
    MenuItem* item = selected_;
    selected_ = nullptr;
    if (!item) return;
    item->unselected();
    // The item may have been disabled or hidden while held; then nothing happens.
    if (!listIsDragging() && itemAt(touch->getLocation()) == item) item->activate();
}

void Menu::touchCancelled() {
    if (selected_) selected_->unselected();
    selected_ = nullptr;
    tracking_ = false;
}

}  // namespace stage
