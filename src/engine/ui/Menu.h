#pragma once
// A layer of menu items that turns touches into item callbacks.
//
// The menu listens one touch at a time with scene-graph priority (front-most menus first). A
// touch that goes down on a visible, enabled item claims it and selects it (the held state);
// moving off the item unselects it, moving onto another selects that one; lifting the finger
// on a selected item activates it. Touches that hit no item pass through to what lies below.
//
// Inside a ScrollView the menu lets the scroll view see its touches too: when the finger drags
// the list the held item is let go without activating, and items scrolled out of the view do
// not react to touches outside it.
//
// Items are positioned in the menu's space; the menu itself sits with its corner at its
// position, like a layer (placed at (0, 0) items use screen positions).

#include <memory>

#include "engine/core/Scene.h"
#include "engine/ui/MenuItem.h"

namespace stage {

class EventListenerTouchOneByOne;
class Touch;

class Menu : public Layer {
  public:
    Menu();
    ~Menu() override;
    static std::unique_ptr<Menu> create() { return std::make_unique<Menu>(); }
    template <class... Items>
    static std::unique_ptr<Menu> createWithItems(std::unique_ptr<Items>... items) {
        auto menu = create();
        (menu->addChild(std::move(items)), ...);
        return menu;
    }

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Stacks the items top to bottom around the menu's origin, `padding` apart.
    void alignItemsVertically() { alignItemsVerticallyWithPadding(5); }
    void alignItemsVerticallyWithPadding(float padding);

    // The item a touch at this world point would hit, if any.
    MenuItem* itemAt(Vec2 worldPoint) const;

    void onEnter() override;
    void onExit() override;
    const char* typeName() const override { return "Menu"; }

  private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled();
    bool insideClipping(Vec2 worldPoint) const;
    bool listIsDragging() const;

    std::shared_ptr<EventListenerTouchOneByOne> listener_;
    MenuItem* selected_ = nullptr;
    bool tracking_ = false;
    bool enabled_ = true;
};

}  // namespace stage
