#pragma once
// A vertical scroll view: a window of `viewSize` onto a container node that is dragged up and
// down inside it, keeps moving with inertia after the finger lets go, springs back when pulled
// past its ends, and is clipped to the view (scissor) when drawn. Sprites, colour layers and
// labels wholly outside the view are skipped when drawn (a label off screen is not even
// rendered), so a long list costs only its visible rows.
//
// The content offset is the container's position in the view: (0, 0) shows the container's
// bottom at the view's bottom; the offset runs from viewHeight - containerHeight (container
// top at the view top) up to 0. A container smaller than the view rests at its top.
//
// Like a layer the view puts its corner at its position. setContentSize() sizes the container
// (what scrolls); the node's own size is the view size. Touches: one finger at a time, with
// scene-graph priority; a touch that goes down inside the view belongs to the list (menus in
// the container still see it, and give up their button once the finger drags).

#include <functional>
#include <memory>

#include "engine/core/Node.h"

namespace stage {

class EventListenerTouchOneByOne;
class Touch;

class ScrollView : public Node {
  public:
    // Points the finger must travel before a touch becomes a drag (a tap stays a tap).
    static constexpr float kDragThreshold = 8;

    explicit ScrollView(Size viewSize);
    ~ScrollView() override;
    static std::unique_ptr<ScrollView> create(Size viewSize, std::unique_ptr<Node> container = {});

    // Replaces the container (its corner goes to the view's corner, offset 0).
    Node* setContainer(std::unique_ptr<Node> container);
    Node* getContainer() const { return container_; }

    void setViewSize(Size size);
    Size getViewSize() const { return viewSize_; }
    // Sizes the container.
    void setContentSize(Size size) override;
    Size getContainerSize() const;

    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const { return {0, 0}; }

    void setTouchEnabled(bool on) { touchEnabled_ = on; }
    bool isTouchEnabled() const { return touchEnabled_; }
    // Off: the list stops hard at its ends instead of stretching and springing back.
    void setBounceable(bool on) { bounceable_ = on; }
    // Called whenever the offset changes.
    void setScrollCallback(std::function<void(ScrollView*)> cb) { onScroll_ = std::move(cb); }

    // True from the moment the current (or last) touch became a drag until the next touch.
    bool isDragging() const { return dragged_; }
    // Moving on its own (inertia or springing back).
    bool isMoving() const { return velocity_ != 0 || animating_; }
    Rect getViewRectInWorld() const;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const Mat4& parentToWorld, uint8_t parentOpacity,
               Color3B parentColor) override;
    const char* typeName() const override { return "ScrollView"; }

  private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded();
    void moveContainerY(float y);
    float clampY(float y) const;

    Size viewSize_;
    Node* container_ = nullptr;
    std::shared_ptr<EventListenerTouchOneByOne> listener_;
    std::function<void(ScrollView*)> onScroll_;
    bool touchEnabled_ = true;
    bool bounceable_ = true;
    bool tracking_ = false;
    int trackedId_ = -1;
    bool dragged_ = false;
    float velocity_ = 0;  // points per second, in the view's space
    bool animating_ = false;
    float animTarget_ = 0;
    double lastMoveTime_ = 0;
};

}  // namespace stage
