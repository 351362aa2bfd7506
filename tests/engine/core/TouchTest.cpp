// Touch dispatch: listener order, claiming and swallowing, all-at-once
// listeners, removal, coordinates, and the mouse's pinch gesture.

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/MouseTouches.h"

namespace stage::testing {
namespace {

// Feeds raw touch points to the director and checks which listeners hear them, in what order and
// with which coordinates. The fixture runs an empty scene and makes listeners that append entries
// such as "first:began" to a shared log; a test registers them with the event dispatcher, sends
// touches, and compares the log or values it captured itself. The last test needs no director: it
// drives the mouse translator directly and records the phases and points it reports.
class TouchDispatch : public EngineTest {
  protected:
    void SetUp() override {
        // The base class has to go first: director, used on the next line, comes from it.
        EngineTest::SetUp();
        director->runWithScene(Scene::create());
        scene = director->getRunningScene();
    }

    // `accept` is what onTouchBegan returns, so it decides whether the listener claims the touch
    // and later hears its moves and end. The callbacks hold a copy of the name but reach the log
    // through `this`, so they must not fire after the fixture is gone.
    std::shared_ptr<EventListenerTouchOneByOne> oneByOne(const std::string& name, bool accept,
                                                         bool swallow) {
        auto l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, name, accept](Touch*, Event*) {
            log.push_back(name + ":began");
            return accept;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        return l;
    }

    // Logs the number of touches behind the phase, so one finger gives "all:began1" and
    // "all:ended1". Moves are not logged.
    std::shared_ptr<EventListenerTouchAllAtOnce> allAtOnce(const std::string& name) {
        auto l = EventListenerTouchAllAtOnce::create();
        l->onTouchesBegan = [this, name](const std::vector<Touch*>& t, Event*) {
            log.push_back(name + ":began" + std::to_string(t.size()));
        };
        l->onTouchesEnded = [this, name](const std::vector<Touch*>& t, Event*) {
            log.push_back(name + ":ended" + std::to_string(t.size()));
        };
        return l;
    }

    // Both calls use id 0, which ties the end to the touch that began.
    void tap(float x = 10, float y = 10) {
        director->touchesBegan({{0, x, y}});
        director->touchesEnded({{0, x, y}});
    }

    Scene* scene = nullptr;
    std::vector<std::string> log;
};

// The listeners are added in an order unlike the expected one, so insertion order cannot pass for
// priority. All decline, hence one "began" from each and no "ended". "backChild" has z 10 but sits
// in `back`, whose z of 1 loses to 2 for `front`; inside `back` the child is heard before its
// parent.
TEST_F(TouchDispatch, OrderIsNegativeFixedThenFrontMostNodeThenPositiveFixed) {
    auto& events = director->getEventDispatcher();
    Node* back = scene->addChild(Node::create(), 1);
    Node* front = scene->addChild(Node::create(), 2);
    Node* frontChild = back->addChild(Node::create(), 10);  // under `front`, since its parent is
    events.addEventListenerWithFixedPriority(oneByOne("fixed100", false, false), 100);
    events.addEventListenerWithSceneGraphPriority(oneByOne("back", false, false), back);
    events.addEventListenerWithFixedPriority(oneByOne("fixed-5", false, false), -5);
    events.addEventListenerWithSceneGraphPriority(oneByOne("front", false, false), front);
    events.addEventListenerWithSceneGraphPriority(oneByOne("backChild", false, false), frontChild);
    events.addEventListenerWithFixedPriority(oneByOne("fixed1", false, false), 1);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"fixed-5:began", "front:began", "backChild:began",
                                             "back:began", "fixed1:began", "fixed100:began"}));
}

TEST_F(TouchDispatch, ClaimingAndSwallowing) {
    struct Case {
        const char* name;
        bool firstAccepts, firstSwallows;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"accept and swallow", true, true, {"first:began", "first:ended"}},
        {"accept without swallowing",
         true,
         false,
         {"first:began", "second:began", "all:began1", "first:ended", "second:ended",
          "all:ended1"}},
        {"decline (swallow has no effect)",
         false,
         true,
         {"first:began", "second:began", "all:began1", "second:ended", "all:ended1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto& events = director->getEventDispatcher();
        auto first = oneByOne("first", c.firstAccepts, c.firstSwallows);
        auto second = oneByOne("second", true, false);
        auto all = allAtOnce("all");
        // The all-at-once listener has the lowest number and is added first, yet it is expected
        // last: the one-by-one listeners get the touch before it despite their higher numbers.
        // Between those two, 10 goes before 20 although it is added later.
        events.addEventListenerWithFixedPriority(all, 1);
        events.addEventListenerWithFixedPriority(second, 20);
        events.addEventListenerWithFixedPriority(first, 10);
        tap();
        EXPECT_EQ(log, c.expected);
        // A listener left behind would also log in the next case.
        events.removeEventListener(first.get());
        events.removeEventListener(second.get());
        events.removeEventListener(all.get());
    }
}

TEST_F(TouchDispatch, RemovedListenersAndDeadNodesHearNothing) {
    auto& events = director->getEventDispatcher();
    auto fixed = oneByOne("fixed", true, false);
    events.addEventListenerWithFixedPriority(fixed, 100);
    Node* node = scene->addChild(Node::create());
    events.addEventListenerWithSceneGraphPriority(oneByOne("node", true, false), node);
    // A listener that removes another while the touch is being dispatched.
    auto remover = oneByOne("remover", false, false);
    // Replaces the logging callback, so the remover leaves no trace in the log. At priority 50 it
    // runs before "fixed" at 100, which is therefore taken out in mid-dispatch, before its turn.
    remover->onTouchBegan = [&](Touch*, Event*) {
        events.removeEventListener(fixed.get());
        return false;
    };
    events.addEventListenerWithFixedPriority(remover, 50);
    node->removeFromParent();
    director->drawFrame();  // the node is destroyed, its listener with it
    tap();
    // The streamed text is evaluated only when the check fails, so log.front() is not called on an
    // empty log.
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(events.listenerCount(), 1u);
}

TEST_F(TouchDispatch, MovesAndEndsGoOnlyToClaimantsWithBothCoordinateSystems) {
    auto& events = director->getEventDispatcher();
    Vec2 began, moved, previous, movedView;
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
        began = t->getLocation();
        return true;
    };
    l->onTouchMoved = [&](Touch* t, Event*) {
        moved = t->getLocation();
        previous = t->getPreviousLocation();
        movedView = t->getLocationInView();
    };
    events.addEventListenerWithFixedPriority(l, 1);
    director->touchesBegan({{3, 10, 4}});  // window pixels, Y down; 64x64 frame
    director->touchesMoved({{3, 20, 14}});
    director->touchesMoved({{9, 1, 1}});  // never began: ignored
    director->touchesEnded({{3, 20, 14}});
    // Y flips within the 64 px frame: 64 - 4 = 60 and 64 - 14 = 50, while the view location stays
    // as it was sent. Had the move of id 9 reached the listener, `moved` would read (1, 63).
    EXPECT_EQ(began, Vec2(10, 60));
    EXPECT_EQ(moved, Vec2(20, 50));
    EXPECT_EQ(previous, Vec2(10, 60));
    EXPECT_EQ(movedView, Vec2(20, 14));
    EXPECT_EQ(director->activeTouchCount(), 0u);
}

TEST_F(TouchDispatch, AMoveCarriesEveryFingerThatIsDown) {
    std::vector<size_t> counts;
    Vec2 stillPrevious, stillNow, movedPrevious, movedNow;
    auto l = EventListenerTouchAllAtOnce::create();
    l->onTouchesMoved = [&](const std::vector<Touch*>& touches, Event*) {
        counts.push_back(touches.size());
        for (Touch* t : touches) {
            if (t->getID() == 1) {
                stillPrevious = t->getPreviousLocation();
                stillNow = t->getLocation();
            } else {
                movedPrevious = t->getPreviousLocation();
                movedNow = t->getLocation();
            }
        }
    };
    director->getEventDispatcher().addEventListenerWithFixedPriority(l, 100);
    director->touchesBegan({{0, 10, 10}});
    director->touchesBegan({{1, 40, 40}});
    director->touchesMoved({{0, 20, 10}});
    // A single entry of 2 means one call carrying both fingers, though the move names id 0 alone.
    // The finger that stayed put has equal previous and current locations.
    EXPECT_EQ(counts, (std::vector<size_t>{2}));
    EXPECT_EQ(stillPrevious, stillNow);
    EXPECT_EQ(stillNow, Vec2(40, 24));
    EXPECT_EQ(movedPrevious, Vec2(10, 54));
    EXPECT_EQ(movedNow, Vec2(20, 54));
    director->touchesEnded({{1, 40, 40}});
    director->touchesMoved({{0, 30, 10}});
    EXPECT_EQ(counts, (std::vector<size_t>{2, 1}));
}

TEST_F(TouchDispatch, TouchesBeginningDuringAFadeAreIgnored) {
    auto& events = director->getEventDispatcher();
    // Tied to a priority and not to a node, so it is still registered once the scene has been
    // replaced and can hear the second tap.
    events.addEventListenerWithFixedPriority(oneByOne("fixed", true, false), 100);
    director->replaceScene(Scene::create(), 0.2f);
    tap();
    EXPECT_TRUE(log.empty());
    frames(12);
    tap();
    EXPECT_EQ(log.size(), 2u);
}

TEST(MouseTouches, MouseIsOneFingerCtrlDragAndWheelPinch) {
    struct Seen {
        MouseTouches::Phase phase;
        std::vector<TouchPoint> points;
    };
    std::vector<Seen> seen;
    MouseTouches mouse([&](MouseTouches::Phase p, const std::vector<TouchPoint>& pts) {
        seen.push_back({p, pts});
    });
    auto distance = [](const std::vector<TouchPoint>& p) {
        return std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
    };

    mouse.buttonDown(5, 6, false);
    mouse.motion(7, 8);
    mouse.buttonUp(7, 8);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].points.size(), 1u);
    EXPECT_EQ(seen[1].points[0].x, 7);

    seen.clear();
    // The third argument turns the drag into a pinch. The spread follows the offset from the
    // press, x minus y: (130, 100) gives +30, and (100, 130) gives 0 - 30 = -30, which is 60 less
    // than the step before.
    mouse.buttonDown(100, 100, true);
    mouse.motion(130, 100);  // right: fingers spread by 30
    mouse.motion(100, 130);  // down: they close by 30
    mouse.buttonUp(100, 130);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].points.size(), 2u);
    const float start = distance(seen[0].points);
    EXPECT_FLOAT_EQ(distance(seen[1].points), start + 30);
    EXPECT_FLOAT_EQ(distance(seen[2].points), start - 30);
    EXPECT_EQ(seen[3].phase, MouseTouches::Phase::Ended);
    EXPECT_FALSE(mouse.pinching());

    seen.clear();
    mouse.wheel(50, 50, -2);  // two notches: two pinches, each 20 px narrower
    ASSERT_EQ(seen.size(), 6u);
    // Six events make three per notch, so the begins are at 0 and 3, with the narrowed points one
    // further on.
    for (int i : {0, 3}) {
        EXPECT_EQ(seen[i].phase, MouseTouches::Phase::Began);
        EXPECT_FLOAT_EQ(distance(seen[i + 1].points),
                        distance(seen[i].points) - MouseTouches::kWheelStep);
    }
}

}  // namespace
}  // namespace stage::testing
