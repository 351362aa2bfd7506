/*
 * Implements the tree that owns, places, runs and draws nodes. Parents own their children, and
 * entering or leaving the running state spreads down from parent to child. Sorting and local
 * transforms are put off: setters raise a dirty flag and the next reader does the work. visit
 * carries transform, opacity and colour down the tree each time it draws, while the getters work
 * them out by climbing the parents. Schedules and listeners live in the director's services, so a
 * node has to withdraw from them before it dies.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scheduler.h"

namespace stage {

Node::Node() = default;

Node::~Node() {
    // Children go first (they may still look at their parent while leaving).
    for (auto& child : children_) child->parent_ = nullptr;
    children_.clear();
    if (Director* director = Director::getInstance()) {
        // onExit already clears schedules and this flag, so this serves nodes destroyed without
        // leaving first or scheduled while not running.
        if (hasSchedules_) director->getScheduler().unscheduleAllForTarget(this);
        director->getEventDispatcher().removeEventListenersForTarget(this);
    }
}

// ---- tree ----

void Node::insertChild(std::unique_ptr<Node> child, int z, int tag) {
    if (!child || child->parent_) return;
    Node* raw = child.get();
    raw->parent_ = this;
    raw->localZ_ = z;
    if (tag != kInvalidTag) raw->tag_ = tag;
    raw->arrival_ = nextArrival_++;
    raw->transformDirty_ = true;
    children_.push_back(std::move(child));
    childrenDirty_ = true;
    // Comes last, so that onEnter finds the node linked to its parent and in the list.
    if (running_) raw->onEnter();
}

// Sorts by z order, then by arrival. Callable from const readers, and costs nothing until an
// insertion or a z change raises the flag.
void Node::sortChildren() const {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

const std::vector<std::unique_ptr<Node>>& Node::getChildren() const {
    sortChildren();
    return children_;
}

Node* Node::getChildByTag(int tag) const {
    if (tag == kInvalidTag) return nullptr;
    // Searches without sorting first; if several children share the tag, the first in the list's
    // present order is returned.
    for (const auto& child : children_) {
        if (child->tag_ == tag) return child.get();
    }
    return nullptr;
}

std::unique_ptr<Node> Node::detachChild(Node* child) {
    // Compares addresses without looking into the child, so null or a stranger simply gives
    // nullptr.
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    // Leaves the list first but keeps its parent until onExit is done, so exit code can still
    // reach the parent. The caller then owns the node.
    if (owned->running_) owned->onExit();
    owned->parent_ = nullptr;
    return owned;
}

void Node::releaseChild(std::unique_ptr<Node> child) {
    if (!child) return;
    if (Director* director = Director::getInstance()) {
        // Destruction is put off because the child may be removing itself from one of its own
        // callbacks.
        director->releaseLater(std::move(child));
    }
    // Without a director nothing can be mid-callback: destroyed right here.
}

void Node::removeChild(Node* child) {
    releaseChild(detachChild(child));
}

void Node::removeChildByTag(int tag) {
    if (Node* child = getChildByTag(tag)) removeChild(child);
}

// Looks up the last child afresh each round, because an onExit may itself change the list.
void Node::removeAllChildren() {
    while (!children_.empty()) removeChild(children_.back().get());
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::setLocalZOrder(int z) {
    // Setting the same value keeps the node's place among its equals.
    if (localZ_ == z) return;
    localZ_ = z;
    if (parent_) {
        // A re-ordered node goes behind its new equals, as if added now.
        arrival_ = parent_->nextArrival_++;
        parent_->childrenDirty_ = true;
    }
}

// ---- transform ----

void Node::setPosition(Vec2 p) {
    position_ = p;
    transformDirty_ = true;
}

void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
    transformDirty_ = true;
}

void Node::setContentSize(Size s) {
    contentSize_ = s;
    transformDirty_ = true;
}

void Node::setScale(float s) {
    setScale(s, s);
}

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    transformDirty_ = true;
}

void Node::setScaleX(float s) {
    setScale(s, scaleY_);
}
void Node::setScaleY(float s) {
    setScale(scaleX_, s);
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    transformDirty_ = true;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    transformDirty_ = true;
}

const Mat4& Node::getNodeToParentTransform() const {
    if (transformDirty_) {
        // T(position) * R(-rotation) * S(scale) * T(-anchor in points).
        const float radians = -rotation_ * std::numbers::pi_v<float> / 180.0f;
        const float c = std::cos(radians), s = std::sin(radians);
        const float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
        const float a = c * scaleX_, b = s * scaleX_, cc = -s * scaleY_, d = c * scaleY_;
        float tx = position_.x, ty = position_.y;
        // Shifts so that the anchor lands on the position. With size 100 x 50, anchor (0.5, 0.5),
        // scale 2, no rotation and position (200, 100), the offset is (100, 50), and the local
        // centre (50, 25) maps back to (200, 100). When the anchor is ignored, the local origin
        // lands there instead.
        if (!ignoreAnchor_) {
            tx -= a * ax + cc * ay;
            ty -= b * ax + d * ay;
        }
        localTransform_ = Mat4::affine(a, b, cc, d, tx, ty);
        transformDirty_ = false;
    }
    return localTransform_;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    // Each ancestor multiplies from the left, so the node's own transform applies first. Worked
    // out anew on each call, unlike worldTransform_, which holds what the last visit stored.
    for (const Node* p = parent_; p; p = p->parent_)
        t = p->getNodeToParentTransform().affineMultiply(t);
    return t;
}

Rect Node::getBoundingBox() const {
    return transformRect(getNodeToParentTransform(),
                         {0, 0, contentSize_.width, contentSize_.height});
}

Rect Node::getWorldBoundingBox() const {
    return transformRect(getNodeToWorldTransform(),
                         {0, 0, contentSize_.width, contentSize_.height});
}

// ---- appearance ----

uint8_t Node::getDisplayedOpacity() const {
    unsigned o = opacity_;
    // Stops at the first ancestor that does not cascade, even if ones above it do. Each step
    // rounds down: 128 under a parent of 128 gives 64.
    for (const Node* p = parent_; p && p->cascadeOpacity_; p = p->parent_)
        o = o * p->opacity_ / 255;
    return static_cast<uint8_t>(o);
}

Color3B Node::getDisplayedColor() const {
    if (!parent_ || !parent_->cascadeColor_) return color_;
    const Color3B pc = parent_->getDisplayedColor();
    return {static_cast<uint8_t>(color_.r * pc.r / 255),
            static_cast<uint8_t>(color_.g * pc.g / 255),
            static_cast<uint8_t>(color_.b * pc.b / 255)};
}

// ---- life cycle ----

void Node::onEnter() {
    // Set before the children enter, so a child added meanwhile enters through insertChild; the
    // check in the loop then keeps it from entering twice.
    running_ = true;
    sortChildren();
    // Index loop: an onEnter may add siblings.
    for (size_t i = 0; i < children_.size(); ++i) {
        if (!children_[i]->running_) children_[i]->onEnter();
    }
}

// Children leave while this node still counts as running. Its schedules are dropped, not paused,
// so a node that enters again has to set them up again.
void Node::onExit() {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->running_) children_[i]->onExit();
    }
    running_ = false;
    unscheduleAllCallbacks();
}

// ---- schedules ----

namespace {
// Null when there is no director; the scheduling calls below then do nothing.
Scheduler* scheduler() {
    Director* d = Director::getInstance();
    return d ? &d->getScheduler() : nullptr;
}
}  // namespace

void Node::scheduleUpdate() {
    hasSchedules_ = true;
    if (auto* s = scheduler()) s->scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    // hasSchedules_ stays set, since other callbacks of this node may remain.
    if (auto* s = hasSchedules_ ? scheduler() : nullptr) s->unscheduleUpdate(this);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    hasSchedules_ = true;
    if (auto* s = scheduler()) s->schedule(std::move(callback), this, interval, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    hasSchedules_ = true;
    if (auto* s = scheduler()) s->scheduleOnce(std::move(callback), this, delay, key);
}

void Node::unschedule(const std::string& key) {
    if (auto* s = scheduler()) s->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    // The flag spares nodes that never scheduled anything a call to the scheduler.
    if (auto* s = hasSchedules_ ? scheduler() : nullptr) s->unscheduleAllForTarget(this);
    hasSchedules_ = false;
}

bool Node::isScheduled(const std::string& key) const {
    auto* s = scheduler();
    return s && s->isScheduled(key, this);
}

// ---- drawing ----

bool Node::culled(const Renderer& renderer) const {
    // Needs worldTransform_ from the current visit. Without a clip rectangle or local bounds the
    // node counts as visible, and so does a box that only touches the clip edge.
    const Rect* clip = renderer.cullRect();
    Rect local;
    if (!clip || !localDrawBounds(local)) return false;
    const Rect box = transformRect(worldTransform_, local);
    return box.maxX() < clip->minX() || box.minX() > clip->maxX() || box.maxY() < clip->minY() ||
           box.minY() > clip->maxY();
}

void Node::visit(Renderer& renderer, const Mat4& parentToWorld, uint8_t parentOpacity,
                 Color3B parentColor) {
    // Hides the whole subtree; the values stored by the last visit stay as they were.
    if (!visible_) return;
    worldTransform_ = parentToWorld.affineMultiply(getNodeToParentTransform());
    displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    displayedColor_ = {static_cast<uint8_t>(color_.r * parentColor.r / 255),
                       static_cast<uint8_t>(color_.g * parentColor.g / 255),
                       static_cast<uint8_t>(color_.b * parentColor.b / 255)};
    // A node that does not cascade hands down full opacity, so its children show their own value
    // unchanged.
    const uint8_t childOpacity = cascadeOpacity_ ? displayedOpacity_ : 255;
    const Color3B childColor = cascadeColor_ ? displayedColor_ : Color3B::white();
    sortChildren();
    size_t i = 0;
    // numberNodes in the event dispatcher mirrors this order to find the front-most listener; the
    // two have to change together.
    for (; i < children_.size() && children_[i]->localZ_ < 0; ++i) {
        children_[i]->visit(renderer, worldTransform_, childOpacity, childColor);
    }
    // Culling skips only this node's own drawing, as children may lie outside its bounds.
    if (!culled(renderer)) draw(renderer, worldTransform_);
    for (; i < children_.size(); ++i) {
        children_[i]->visit(renderer, worldTransform_, childOpacity, childColor);
    }
}

}  // namespace stage
