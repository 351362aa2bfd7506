#pragma once
// The scene graph's node: a transform (position of the anchor point in the
// parent's space, anchor, content size, scale, clockwise rotation in
// degrees), z-ordered children owned by their parent, tags, opacity that
// cascades to the children, a colour tint, visibility, and the per-node
// services: schedules and enter/exit.
//
// Ownership: a parent owns its children (unique_ptr); everyone else keeps
// plain pointers ("handles"). A node taken out of the tree is destroyed at
// the end of the frame, so a node may remove itself from its own callback.
//
// Extending: a subclass draws itself by overriding draw() and submitting
// quads (Renderer::submitQuad) or a custom command (Renderer::addCustomCommand).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace stage {

class Renderer;

// What the scenario driver's dump shows of a node beyond its transform.
struct NodeInfo {
    std::optional<std::string> text;   // labels
    std::optional<std::string> image;  // sprites, menu items
    std::optional<bool> enabled;       // menu items
};

class Node {
  public:
    static constexpr int kInvalidTag = -1;

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create() { return std::make_unique<Node>(); }

    // ---- tree ----
    // Takes ownership and returns the handle. Equal z keeps insertion order.
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZOrder = 0, int tag = kInvalidTag) {
        T* handle = child.get();
        insertChild(std::unique_ptr<Node>(std::move(child)), localZOrder, tag);
        return handle;
    }
    // Children in drawing order (z, then insertion).
    const std::vector<std::unique_ptr<Node>>& getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByTag(int tag) const;
    Node* getParent() const { return parent_; }

    // The child leaves the tree (exit) and is destroyed at the end of the frame.
    void removeChild(Node* child);
    void removeChildByTag(int tag);
    void removeAllChildren();
    void removeFromParent();
    // Takes a child out without destroying it (for moving it elsewhere).
    std::unique_ptr<Node> detachChild(Node* child);

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    // Sorts the renderer's commands across the whole frame (0 for nearly all).
    void setGlobalZOrder(float z) { globalZ_ = z; }
    float getGlobalZOrder() const { return globalZ_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& getName() const { return name_; }

    // ---- transform ----
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition({x, y}); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition({x, position_.y}); }
    void setPositionY(float y) { setPosition({position_.x, y}); }
    void setAnchorPoint(Vec2 a);
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s);
    Size getContentSize() const { return contentSize_; }
    void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float s);
    void setScaleY(float s);
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degreesClockwise);
    float getRotation() const { return rotation_; }
    // Scenes and layers place their corner, not their anchor, at the position.
    void setIgnoreAnchorPointForPosition(bool ignore);

    const Mat4& getNodeToParentTransform() const;
    Mat4 getNodeToWorldTransform() const;
    Mat4 getWorldToNodeTransform() const { return getNodeToWorldTransform().affineInverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return getWorldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return getNodeToWorldTransform().apply(local); }
    // (0, 0, content size) in the parent's space.
    Rect getBoundingBox() const;
    // The same in world space.
    Rect getWorldBoundingBox() const;

    // ---- appearance ----
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    // Opacity as drawn: own opacity times the cascading ancestors'.
    uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    Color3B getDisplayedColor() const;
    void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }

    // ---- life cycle ----
    // Called when the node joins / leaves a running scene. Overrides must
    // call the base. Leaving unschedules all of the node's callbacks.
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }

    // ---- schedules (need a Director) ----
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}
    // Every `interval` seconds (0: every frame) while the node is running.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // ---- drawing ----
    // Walks the subtree in drawing order; most subclasses override draw() only.
    // parentToWorld must be a 2D affine matrix (as every node transform is).
    virtual void visit(Renderer& renderer, const Mat4& parentToWorld, uint8_t parentOpacity,
                       Color3B parentColor);
    virtual void draw(Renderer& /*renderer*/, const Mat4& /*nodeToWorld*/) {}
    // The rectangle in node space that draw() paints into, so that a node wholly outside the
    // renderer's cull rectangle is skipped (its children are still visited). False, the
    // default, for nodes that cannot tell: they are always drawn.
    virtual bool localDrawBounds(Rect& /*out*/) const { return false; }
    // The node's world transform as of the last visit.
    const Mat4& getLastWorldTransform() const { return worldTransform_; }

    // ---- introspection ----
    virtual const char* typeName() const { return "Node"; }
    virtual void describe(NodeInfo& /*info*/) const {}

  protected:
    friend class Scheduler;  // marks hasSchedules_
    uint8_t displayedOpacity_ = 255;
    Color3B displayedColor_;

  private:
    void insertChild(std::unique_ptr<Node> child, int z, int tag);
    void sortChildren() const;
    // Outside the renderer's cull rectangle as of this visit.
    bool culled(const Renderer& renderer) const;
    void releaseChild(std::unique_ptr<Node> child);

    Node* parent_ = nullptr;
    mutable std::vector<std::unique_ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    int localZ_ = 0;
    uint64_t arrival_ = 0;
    uint64_t nextArrival_ = 0;
    float globalZ_ = 0;
    int tag_ = kInvalidTag;
    std::string name_;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchor_ = false;
    mutable Mat4 localTransform_;
    mutable bool transformDirty_ = true;
    Mat4 worldTransform_;

    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool cascadeOpacity_ = true;
    bool cascadeColor_ = false;
    bool running_ = false;
    // Set once the node scheduled anything, so that nodes that never did
    // skip the scheduler's scans when they leave.
    bool hasSchedules_ = false;
};

}  // namespace stage
