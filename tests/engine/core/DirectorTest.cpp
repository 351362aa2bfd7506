// Frames, schedules, cross-fades, pausing and the run-on-main-thread queue.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EngineFixture.h"

namespace stage::testing {
namespace {

using DirectorFrames = EngineTest;

// The counts imply a step of 1/60 s for each drawn frame. At 0.01666 s the frame is slightly
// longer than the interval, and the surplus over 600 frames adds up to about 0.004 s, too little
// for a 601st call. At 0.5 s, 29 frames come to 0.483 s, so nothing fires yet.
TEST_F(DirectorFrames, IntervalTimersFireAtTheirRateWithoutDrift) {
    struct Case {
        float interval;
        int frames;
        int expected;
    };
    // 0.01666 s and 1.0 s are the intervals screens use; 0 is every frame.
    const Case cases[] = {
        {0, 10, 10}, {0.01666f, 600, 600}, {1.0f, 600, 10}, {0.1f, 60, 10}, {0.5f, 29, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        director->runWithScene(Scene::create());
        int fired = 0;
        // The callback holds a reference to this iteration's counter, so no frame may be drawn
        // after the iteration ends while this timer is still scheduled. The scene is already
        // running here, so counting starts with the first frame.
        director->getRunningScene()->schedule([&](float) { ++fired; }, c.interval, "t");
        frames(c.frames);
        EXPECT_EQ(fired, c.expected);
    }
}

TEST_F(DirectorFrames, SchedulesWaitForEnterStopOnExitAndWhilePaused) {
    auto scene = Scene::create();
    int fired = 0, once = 0, updates = 0;
    struct Updating : Node {
        int* count;
        explicit Updating(int* c) : count(c) {}
        void update(float) override { ++*count; }
    };
    // The scene owns the node and the raw pointer is just a handle. It stays good through the
    // detach and re-add below because the same object is moved between owners.
    Node* holder = scene->addChild(std::make_unique<Updating>(&updates));
    holder->schedule([&](float) { ++fired; }, 0, "tick");
    // Three frames of 1/60 s make up the 0.05 s delay, so this fires on the third frame after the
    // scene enters, not during the three frames drawn before that.
    holder->scheduleOnce([&](float) { ++once; }, 0.05f, "once");
    holder->scheduleUpdate();
    frames(3);
    EXPECT_EQ(fired, 0) << "not running yet";

    director->runWithScene(std::move(scene));
    frames(3);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(updates, 3);

    director->pause();
    frames(5);
    EXPECT_EQ(fired, 3);
    // Three frames without a scene plus three with one make 6. The five frames drawn while paused
    // are not counted.
    EXPECT_EQ(director->getFrameCount(), 6u);
    director->resume();
    frames(1);
    EXPECT_EQ(fired, 4);

    // Detaching exits the node, which drops its timers and its per-frame update alike. Adding it
    // back does not restore them, so both counters stay at 4 and a caller that moves a node has to
    // schedule again.
    auto detached = director->getRunningScene()->detachChild(holder);
    EXPECT_FALSE(holder->isScheduled("tick"));
    director->getRunningScene()->addChild(std::move(detached));
    frames(2);
    EXPECT_EQ(fired, 4) << "exit unscheduled the timers";
    EXPECT_EQ(updates, 4);
    frames(1);
    EXPECT_EQ(once, 1);
}

TEST_F(DirectorFrames, ADestroyedNodeTakesItsSchedulesWithIt) {
    director->runWithScene(Scene::create());
    auto& scheduler = director->getScheduler();
    int fired = 0;
    {
        auto loose = Node::create();  // never in a scene, scheduled directly
        // Going straight to the scheduler skips the node's own schedule call, so cleanup here
        // depends on the node's destruction, not on an exit from a scene.
        scheduler.schedule([&](float) { ++fired; }, loose.get(), 0, "direct");
        Node* inScene = director->getRunningScene()->addChild(Node::create());
        inScene->schedule([&](float) { ++fired; }, 0, "tick");
        frames(1);
        // Two callbacks are scheduled but one call is counted. A timer on a node in the running
        // scene fires every frame, so the one on the loose node stayed silent.
        EXPECT_EQ(fired, 1);
        inScene->removeFromParent();
    }
    frames(2);
    // An empty scheduler shows that both entries were really removed. A count of calls alone could
    // not tell a removed entry from one that is merely paused.
    EXPECT_EQ(scheduler.size(), 0u);
    EXPECT_EQ(fired, 1);
}

TEST_F(DirectorFrames, CrossFadeReleasesTheOldSceneAfterTheFade) {
    struct Case {
        float seconds;
        int framesUntilGone;
    };
    // At 1/60 s per frame, 0.2 s is 12 frames. 0.03 s is 1.8 frames, and the fade ends on the
    // first frame that reaches its length, the second.
    for (const Case c : {Case{0.2f, 12}, Case{0.03f, 2}}) {
        SCOPED_TRACE(c.seconds);
        bool oldGone = false;
        auto first = Scene::create();
        // The probe writes to oldGone when it is destroyed, so it has to die within this
        // iteration. The handle must not be used once oldGone is true.
        auto* probe = first->addChild(std::make_unique<ProbeNode>(&oldGone));
        director->runWithScene(std::move(first));
        frames(1);

        auto next = Scene::create();
        Scene* nextHandle = next.get();
        director->replaceScene(std::move(next), c.seconds);
        // The new scene is the running one and has entered as soon as replaceScene returns, before
        // any frame is drawn. During a fade both scenes are therefore running.
        EXPECT_EQ(director->getRunningScene(), nextHandle);
        EXPECT_TRUE(nextHandle->isRunning());
        EXPECT_TRUE(director->isInTransition());
        frames(c.framesUntilGone - 1);
        EXPECT_FALSE(oldGone);
        EXPECT_TRUE(probe->isRunning()) << "the old scene runs until the fade ends";
        frames(1);
        EXPECT_TRUE(oldGone);
        EXPECT_FALSE(director->isInTransition());
    }
}

TEST_F(DirectorFrames, ReplacingDuringAFadeFinishesTheFirstFade) {
    bool firstGone = false, secondGone = false;
    auto a = Scene::create();
    a->addChild(std::make_unique<ProbeNode>(&firstGone));
    director->runWithScene(std::move(a));
    auto b = Scene::create();
    b->addChild(std::make_unique<ProbeNode>(&secondGone));
    director->replaceScene(std::move(b), 0.2f);
    frames(3);
    // The first fade is 3 frames into its 12. A second replacement ends it early, so the first
    // scene goes with the next frame and the second scene becomes the one fading out.
    director->replaceScene(Scene::create(), 0.2f);
    frames(1);
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    // One frame of the second fade has already been drawn, so 11 more would finish it and 12 leave
    // one to spare.
    frames(12);
    EXPECT_TRUE(secondGone);
}

TEST_F(DirectorFrames, TasksFromOtherThreadsRunOnTheMainThreadAtTheNextFrame) {
    director->runWithScene(Scene::create());
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> posted{0};
    int ran = 0;
    bool allOnMain = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                // The task refers to locals of the test, so the queue must be emptied before the
                // test returns. The single drawFrame below does that.
                director->runOnMainThread([&] {
                    ++ran;  // unsynchronised on purpose: only the main thread runs tasks
                    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                    // Touching the scene is what the queue is for.
                    director->getRunningScene()->setTag(ran);
                });
                ++posted;
            }
        });
    }
    // Joining first means that all 4 x 250 tasks are queued before the counter is read, and that
    // no thread is still posting while the frame runs.
    for (auto& t : threads) t.join();
    EXPECT_EQ(ran, 0) << "nothing runs before the next frame";
    director->drawFrame();
    // One frame drains the whole queue, not one task per frame. The tag also ends at 1000 because
    // each task stores the count it has just raised.
    EXPECT_EQ(ran, 1000);
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(director->getRunningScene()->getTag(), 1000);
}

TEST_F(DirectorFrames, CustomEventsReachFixedListenersLowerPriorityFirst) {
    auto& events = director->getEventDispatcher();
    std::vector<int> heard;
    // The listeners are added in the order 5, -1, 1, 2, so the expected order can come from the
    // priorities but not from registration.
    events.addCustomEventListener(
        "ping", [&](EventCustom*) { heard.push_back(5); }, 5);
    auto* minusOne = events.addCustomEventListener(
        "ping", [&](EventCustom*) { heard.push_back(-1); }, -1);
    events.addCustomEventListener(
        "other", [&](EventCustom*) { heard.push_back(99); }, 1);
    int payload = 42;
    events.addCustomEventListener(
        "ping",
        [&](EventCustom* e) {
            // The payload travels as an untyped pointer. The handler must cast it to the type that
            // was dispatched, and the pointed-to value has to live until dispatch returns.
            heard.push_back(*static_cast<int*>(e->getUserData()));
            events.removeEventListener(minusOne);  // removal from inside a handler
        },
        2);
    events.dispatchCustomEvent("ping", &payload);
    events.dispatchCustomEvent("ping", &payload);
    // The first dispatch gives -1, 42, 5: removing a listener that has already been called does
    // not disturb those still to come. The second gives 42, 5. The listener for "other" hears
    // neither.
    EXPECT_EQ(heard, (std::vector<int>{-1, 42, 5, 42, 5}));
}

TEST_F(DirectorFrames, ShowAllKeepsTheWholeDesignAreaAndLetterboxes) {
    // Replaces the 64 x 64 context and director from SetUp, so anything taken from the old
    // director before this call would be stale.
    start(640, 960);
    director->setDesignResolutionSize(640, 1136);
    EXPECT_EQ(director->getVisibleSize(), Size(640, 1136));
    EXPECT_EQ(director->getVisibleOrigin(), Vec2(0, 0));
    const Rect vp = director->getViewport();
    EXPECT_FLOAT_EQ(vp.size.height, 960);
    // The height is the tight side: 960 / 1136 is about 0.845, and 640 times that is 540.8,
    // rounded to 541. The left bar is (640 - 541) / 2 = 49.5, rounded to 50.
    EXPECT_FLOAT_EQ(vp.size.width, std::round(640 * 960 / 1136.0f));
    EXPECT_FLOAT_EQ(vp.origin.x, std::round((640 - vp.size.width) / 2));
    // Window pixels (Y down) map onto design points (Y up).
    const Vec2 centre = director->convertToGL({320, 480});
    // The half-point tolerance leaves room for the viewport being rounded to whole pixels.
    EXPECT_NEAR(centre.x, 320, 0.5);
    EXPECT_NEAR(centre.y, 568, 0.5);
    const Vec2 bottomLeft = director->convertToGL({vp.origin.x, 960});
    EXPECT_NEAR(bottomLeft.x, 0, 1e-3);
    EXPECT_NEAR(bottomLeft.y, 0, 1e-3);
}

}  // namespace
}  // namespace stage::testing
