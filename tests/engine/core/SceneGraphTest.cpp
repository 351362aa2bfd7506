// The node tree: drawing order, tags, ownership and deferred destruction,
// enter/exit, transforms and cascading opacity.

#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "engine/core/Sprite.h"

namespace stage::testing {
namespace {

using SceneGraph = EngineTest;

// Reads the children in stored order, which the tests below expect to be kept sorted after each
// change.
std::vector<int> tagsInOrder(const Node& parent) {
    std::vector<int> tags;
    for (const auto& c : parent.getChildren()) tags.push_back(c->getTag());
    return tags;
}

TEST_F(SceneGraph, ChildrenSortByZThenInsertionAndReorderGoesBehindEquals) {
    auto root = Node::create();
    root->addChild(Node::create(), 5, 1);
    root->addChild(Node::create(), -1, 2);
    root->addChild(Node::create(), 5, 3);
    root->addChild(Node::create(), 0, 4);
    Node* five = root->addChild(Node::create(), 5, 6);
    // The z values are -1, 0, 5, 5, 5 for tags 2, 4, 1, 3, 6. Equal values keep the order in which
    // they were added.
    EXPECT_EQ(tagsInOrder(*root), (std::vector<int>{2, 4, 1, 3, 6}));

    root->getChildByTag(1)->setLocalZOrder(0);  // now after 4, the older z-0 child
    EXPECT_EQ(tagsInOrder(*root), (std::vector<int>{2, 4, 1, 3, 6}));
    root->getChildByTag(4)->setLocalZOrder(7);
    five->setLocalZOrder(7);
    // Tag 4 reaches z 7 first, so tag 6, moved to the same z afterwards, goes behind it. Setting a
    // z counts as arriving anew among equals.
    EXPECT_EQ(tagsInOrder(*root), (std::vector<int>{2, 1, 3, 4, 6}));

    EXPECT_EQ(root->getChildByTag(3)->getTag(), 3);
    EXPECT_EQ(root->getChildByTag(99), nullptr);
    EXPECT_EQ(root->getChildByTag(Node::kInvalidTag), nullptr);
}

TEST_F(SceneGraph, RemovedNodesLeaveAtOnceAndAreDestroyedAtTheEndOfTheFrame) {
    auto scene = Scene::create();
    bool childGone = false, grandchildGone = false;
    auto* child = scene->addChild(std::make_unique<ProbeNode>(&childGone), 0, 7);
    auto* grandchild = child->addChild(std::make_unique<ProbeNode>(&grandchildGone));
    director->runWithScene(std::move(scene));
    EXPECT_EQ(child->enters, 1);
    EXPECT_EQ(grandchild->enters, 1);

    // A node may remove itself from its own timer.
    child->schedule([child](float) { child->removeFromParent(); }, 0, "self-remove");
    director->drawFrame();
    EXPECT_TRUE(childGone);
    EXPECT_TRUE(grandchildGone);
    EXPECT_EQ(director->getRunningScene()->getChildByTag(7), nullptr);

    bool stillHere = false;
    auto* other =
        director->getRunningScene()->addChild(std::make_unique<ProbeNode>(&stillHere), 0, 8);
    director->getRunningScene()->removeChildByTag(8);
    // The flag turns true on destruction, so false means the node still exists. Its exit has
    // already happened, and the handle may be read until the next drawFrame.
    EXPECT_FALSE(stillHere) << "destroyed only at the end of the frame";
    EXPECT_EQ(other->exits, 1);
    EXPECT_FALSE(other->isRunning());
    director->drawFrame();
    EXPECT_TRUE(stillHere);
}

TEST_F(SceneGraph, DetachedNodeCanMoveToAnotherParent) {
    auto a = Node::create();
    auto b = Node::create();
    Node* child = a->addChild(Node::create(), 0, 3);
    // Detaching hands ownership to the caller, who passes it straight on, so the node is never
    // destroyed. It takes the new z of 2 and keeps its tag.
    b->addChild(a->detachChild(child), 2);
    EXPECT_EQ(a->getChildrenCount(), 0u);
    EXPECT_EQ(b->getChildByTag(3), child);
    EXPECT_EQ(child->getParent(), b.get());
}

struct TransformCase {
    const char* name;
    Vec2 position, anchor;
    Size size;
    float scaleX, scaleY, rotation;
    Rect box;           // bounding box in the parent's space
    Vec2 local, world;  // a node-space point and where it lands
};

TEST_F(SceneGraph, TransformsBoundingBoxesAndConversions) {
    // A local point p lands at position + rotation((p - anchor * size) * scale). In the scaled
    // case (4, 6) gives (4 - 2) * 2 = 4 and (6 - 3) * 3 = 9. Positive rotation is clockwise with Y
    // up, so (4, 0) turned by 90 lands at (0, -4).
    const TransformCase cases[] = {
        {"plain", {10, 20}, {0, 0}, {4, 6}, 1, 1, 0, {10, 20, 4, 6}, {1, 1}, {11, 21}},
        {"anchored middle",
         {10, 20},
         {0.5f, 0.5f},
         {4, 6},
         1,
         1,
         0,
         {8, 17, 4, 6},
         {0, 0},
         {8, 17}},
        {"scaled", {0, 0}, {0.5f, 0.5f}, {4, 6}, 2, 3, 0, {-4, -9, 8, 18}, {4, 6}, {4, 9}},
        {"rotated 90 clockwise", {0, 0}, {0, 0}, {4, 2}, 1, 1, 90, {0, -4, 2, 4}, {4, 0}, {0, -4}},
        {"middle-right anchor",
         {100, 50},
         {1, 0.5f},
         {40, 10},
         1,
         1,
         0,
         {60, 45, 40, 10},
         {40, 5},
         {100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = Node::create();
        n->setPosition(c.position);
        n->setAnchorPoint(c.anchor);
        n->setContentSize(c.size);
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        // The nodes have no parent, so the parent's space and the world are the same here, and one
        // set of numbers serves both checks.
        const Rect box = n->getBoundingBox();
        EXPECT_NEAR(box.minX(), c.box.minX(), 1e-4);
        EXPECT_NEAR(box.minY(), c.box.minY(), 1e-4);
        EXPECT_NEAR(box.size.width, c.box.size.width, 1e-4);
        EXPECT_NEAR(box.size.height, c.box.size.height, 1e-4);
        const Vec2 w = n->convertToWorldSpace(c.local);
        EXPECT_NEAR(w.x, c.world.x, 1e-4);
        EXPECT_NEAR(w.y, c.world.y, 1e-4);
        // Runs the same pair backwards, so the inverse is checked against fixed numbers and not
        // just against the forward result.
        const Vec2 back = n->convertToNodeSpace(c.world);
        EXPECT_NEAR(back.x, c.local.x, 1e-4);
        EXPECT_NEAR(back.y, c.local.y, 1e-4);
    }
}

TEST_F(SceneGraph, NestedTransformsAndLayersIgnoringTheirAnchor) {
    auto layer = Layer::create();
    layer->setPosition(5, 5);
    EXPECT_EQ(layer->getContentSize(), director->getVisibleSize());
    Node* inner = layer->addChild(Node::create());
    inner->setPosition(10, 0);
    inner->setScale(2);
    const Vec2 w = inner->convertToWorldSpace({1, 1});
    // Scale comes first, then each position on the way up: 1 * 2 + 10 + 5 = 17 and 1 * 2 + 0 + 5 =
    // 7. The layer's size plays no part, as it would if its anchor shifted the content.
    EXPECT_FLOAT_EQ(w.x, 17);
    EXPECT_FLOAT_EQ(w.y, 7);
    inner->setContentSize({3, 3});
    const Rect wb = inner->getWorldBoundingBox();
    // The left edge is 10 + 5 = 15 and the width 3 * 2 = 6. Giving the node a size does not move
    // it, so its default anchor is the bottom-left corner.
    EXPECT_FLOAT_EQ(wb.minX(), 15);
    EXPECT_FLOAT_EQ(wb.size.width, 6);
}

TEST_F(SceneGraph, OpacityCascadesUnlessTurnedOff) {
    auto root = Node::create();
    root->setOpacity(128);
    Node* mid = root->addChild(Node::create());
    mid->setOpacity(128);
    Node* leaf = mid->addChild(Node::create());
    // Integer division at each step: 255 * 128 / 255 = 128, then 128 * 128 / 255 = 64. The order
    // matters, since rounding happens per level.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255 * 128 / 255 * 128 / 255);
    // Turning the cascade off cuts what mid passes down, including the root's share, so the leaf
    // returns to 255. What mid itself receives is unchanged and it stays at 64.
    mid->setCascadeOpacityEnabled(false);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);
    EXPECT_EQ(mid->getDisplayedOpacity(), 64);
}

}  // namespace
}  // namespace stage::testing
