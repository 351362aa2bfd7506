/*
 * Scrolls by moving the container's y position inside a fixed view. While a finger is tracked the
 * touch handlers move the container and update() stands aside; on release they leave behind either
 * a velocity or a spring target, which update() plays out frame by frame. Both go through
 * moveContainerY(), which reports real changes to the scroll callback. Drawing wraps the normal
 * child traversal in a scissor and a cull rectangle. The touch listener is registered in onEnter()
 * and dropped in onExit(), as its handlers capture the view.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/ui/Scissor.h"

namespace stage {

namespace {
// Inertia loses this share of its speed per second (to e^-4, about 2%, in one second).
constexpr float kDecayPerSecond = 4.0f;
constexpr float kStopSpeed = 10.0f;   // points per second
constexpr float kSpringRate = 12.0f;  // springing back closes this much of the gap per second
constexpr double kFlingWindow = 0.1;  // a drag that stopped longer ago flings nothing
constexpr float kMaxSpeed = 6000.0f;  // points per second

double now() {
    Director* d = Director::getInstance();
    return d ? d->getTotalTime() : 0;
}
}  // namespace

ScrollView::ScrollView(Size viewSize) : viewSize_(viewSize) {
    setIgnoreAnchorPointForPosition(true);
    // Qualified because this class's own setContentSize() sizes the container instead.
    Node::setContentSize(viewSize);
    setContainer(Layer::create());
}

ScrollView::~ScrollView() {
    // Covers a view destroyed without onExit(); the dispatcher must not keep handlers that point
    // to it.
    if (listener_) {
        if (Director* d = Director::getInstance()) {
            d->getEventDispatcher().removeEventListener(listener_.get());
        }
    }
}

std::unique_ptr<ScrollView> ScrollView::create(Size viewSize, std::unique_ptr<Node> container) {
    auto view = std::make_unique<ScrollView>(viewSize);
    if (container) view->setContainer(std::move(container));
    return view;
}

// The child list owns the container and container_ only borrows it. Passing null keeps the current
// one.
Node* ScrollView::setContainer(std::unique_ptr<Node> container) {
    if (!container) return container_;
    if (container_) removeChild(container_);
    container->setIgnoreAnchorPointForPosition(false);
    // With the anchor at the corner, the container's position is the content offset itself, which
    // the clamping arithmetic relies on.
    container->setAnchorPoint({0, 0});
    container->setPosition(0, 0);
    container_ = addChild(std::move(container));
    return container_;
}

void ScrollView::setViewSize(Size size) {
    viewSize_ = size;
    Node::setContentSize(size);
}

void ScrollView::setContentSize(Size size) {
    if (container_) container_->setContentSize(size);
}

Size ScrollView::getContainerSize() const {
    return container_ ? container_->getContentSize() : Size{};
}

Vec2 ScrollView::minContainerOffset() const {
    if (!container_) return {};
    const Size c = container_->getContentSize();
    // Scaled content size counts. A 300-point view gives -700 for content 1000 high and +100 for
    // content 200 high.
    return {viewSize_.width - c.width * container_->getScaleX(),
            viewSize_.height - c.height * container_->getScaleY()};
}

// Content 1000 high in a 300-point view may sit from -700 to 0. At 200 high both limits are 100,
// so it has one resting place.
float ScrollView::clampY(float y) const {
    const float lo = minContainerOffset().y;
    const float hi = std::max(lo, 0.0f);  // a short list rests at its top
    return std::clamp(y, lo, hi);
}

Vec2 ScrollView::getContentOffset() const {
    return container_ ? container_->getPosition() : Vec2{};
}

// Refuses NaN and infinity, which would otherwise stick in the position, and skips the callback
// when y is unchanged.
void ScrollView::moveContainerY(float y) {
    if (!container_ || !std::isfinite(y)) return;
    if (container_->getPositionY() == y) return;
    container_->setPositionY(y);
    if (onScroll_) onScroll_(this);
}

// The offset is not clamped here. When animated, x jumps at once and only y is left for update()
// to spring towards; any inertia is cancelled either way.
void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (!container_) return;
    velocity_ = 0;
    if (animated) {
        container_->setPositionX(offset.x);
        animating_ = true;
        animTarget_ = offset.y;
        return;
    }
    animating_ = false;
    container_->setPositionX(offset.x);
    moveContainerY(offset.y);
}

Rect ScrollView::getViewRectInWorld() const {
    return transformRect(getNodeToWorldTransform(), {0, 0, viewSize_.width, viewSize_.height});
}

void ScrollView::onEnter() {
    Node::onEnter();
    scheduleUpdate();
    Director* d = Director::getInstance();
    // An existing listener is kept, so entering again does not register a second one.
    if (listener_ || !d) return;
    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch*, Event*) { touchEnded(); };
    listener_->onTouchCancelled = [this](Touch*, Event*) { touchEnded(); };
    d->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void ScrollView::onExit() {
    if (listener_) {
        if (Director* d = Director::getInstance()) {
            d->getEventDispatcher().removeEventListener(listener_.get());
        }
        listener_.reset();
    }
    // With the listener gone no end event will arrive, and a leftover tracking_ would block both
    // update() and new touches.
    tracking_ = false;
    velocity_ = 0;
    Node::onExit();
}

// Returning true claims the touch. It also stops running motion, so a finger can catch a moving
// list.
bool ScrollView::touchBegan(Touch* touch) {
    if (!touchEnabled_ || tracking_ || !container_) return false;
    // isVisible() is asked of every ancestor, because a hidden parent hides the view too.
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    if (!getViewRectInWorld().containsPoint(touch->getLocation())) return false;
    tracking_ = true;
    trackedId_ = touch->getID();
    dragged_ = false;
    velocity_ = 0;
    animating_ = false;
    lastMoveTime_ = now();
    return true;
}

void ScrollView::touchMoved(Touch* touch) {
    if (!tracking_ || touch->getID() != trackedId_ || !container_) return;
    // Finger travel in the view's own space (the view may be scaled).
    const Vec2 here = convertToNodeSpace(touch->getLocation());
    const Vec2 before = convertToNodeSpace(touch->getPreviousLocation());
    float dy = here.y - before.y;
    if (!dragged_) {
        const Vec2 start = convertToNodeSpace(touch->getStartLocation());
        if (std::fabs(here.y - start.y) < kDragThreshold) return;
        dragged_ = true;
        // Moves of 5 and then 4 points cross the threshold at 9, and dy becomes 9 so the content
        // catches up with the finger.
        dy = here.y - start.y;  // the travel below the threshold counts too
    }
    const float y = container_->getPositionY();
    // From y = 0, a pull of 10 past the end moves the list 5 when bouncing and not at all
    // otherwise.
    const float target = y + dy;
    float next = target;
    if (clampY(target) != target) {
        // Past an end: stretch at half speed, or stop hard without bouncing.
        next = bounceable_ ? y + dy / 2 : clampY(target);
    }
    const double t = now();
    // At least one frame interval is assumed, so events arriving close together cannot divide by
    // nearly zero and produce a huge speed.
    const double elapsed =
        std::max(t - lastMoveTime_, static_cast<double>(Director::kFrameInterval));
    // Moves within one frame add up to one speed sample.
    const float sample = static_cast<float>(dy / elapsed);
    velocity_ = t - lastMoveTime_ < 1e-9 ? velocity_ + sample : sample;
    lastMoveTime_ = t;
    moveContainerY(next);
}

void ScrollView::touchEnded() {
    if (!tracking_) return;
    tracking_ = false;
    trackedId_ = -1;
    // A tap, or a finger that rested before lifting, leaves no inertia.
    if (!dragged_ || now() - lastMoveTime_ > kFlingWindow) velocity_ = 0;
    velocity_ = std::clamp(velocity_, -kMaxSpeed, kMaxSpeed);
    // Released at rest beyond an end, the list needs a spring target; with speed left, update()
    // handles the end itself.
    if (velocity_ == 0 && container_ &&
        clampY(container_->getPositionY()) != container_->getPositionY()) {
        animating_ = true;
        animTarget_ = clampY(container_->getPositionY());
    }
}

void ScrollView::update(float dt) {
    // Written as a negation so that a NaN dt is refused too.
    if (tracking_ || !container_ || !(dt > 0)) return;
    float y = container_->getPositionY();
    if (velocity_ != 0) {
        y += velocity_ * dt;
        // The exponential makes the slowdown independent of frame rate: two half steps shrink the
        // speed exactly as much as one full step.
        velocity_ *= std::exp(-kDecayPerSecond * dt);
        if (clampY(y) != y) {
            // Ran past an end: stop there, springing back if the list may stretch.
            velocity_ = 0;
            if (bounceable_) {
                animating_ = true;
                animTarget_ = clampY(y);
            } else {
                y = clampY(y);
            }
        }
        if (std::fabs(velocity_) < kStopSpeed) velocity_ = 0;
        moveContainerY(y);
        return;
    }
    if (animating_) {
        const float gap = animTarget_ - y;
        // The spring only ever closes a fraction of the gap, so the last half point is snapped to
        // end the animation exactly on target.
        if (std::fabs(gap) < 0.5f) {
            animating_ = false;
            moveContainerY(animTarget_);
        } else {
            // At 60 frames per second a step closes 12 / 60 = 20% of the gap. The cap at 1 keeps a
            // frame longer than 1/12 second from overshooting.
            moveContainerY(y + gap * std::min(1.0f, kSpringRate * dt));
        }
    }
}

void ScrollView::visit(Renderer& renderer, const Mat4& parentToWorld, uint8_t parentOpacity,
                       Color3B parentColor) {
    if (!isVisible()) return;
    // Computed here only for the clip; Node::visit() is given the parent's transform, not this
    // one.
    const Mat4 world = parentToWorld * getNodeToParentTransform();
    const Rect clip = transformRect(world, {0, 0, viewSize_.width, viewSize_.height});
    pushScissor(renderer, getGlobalZOrder(), clip);
    renderer.pushCullRect(clip);  // rows scrolled out of the view draw nothing
    Node::visit(renderer, parentToWorld, parentOpacity, parentColor);
    // The cull rectangle is set and removed directly around the traversal, while the scissor calls
    // only queue commands; both must be undone after the children.
    renderer.popCullRect();
    popScissor(renderer, getGlobalZOrder());
}

}  // namespace stage
