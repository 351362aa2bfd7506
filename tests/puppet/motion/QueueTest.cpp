// The motion queue: cross-fades on start, removal of finished entries, the newest motion
// written last, entry numbers, ownership of auto-delete motions, the trace lines, and easing.

#include "MotionTestSupport.h"
#include "puppet/core/motion/UtMotion.h"

namespace puppet::test {
namespace {

using QueueTest = MotionTest;

constexpr long long T0 = 20000;

// A motion that writes one value and counts its destruction.
class ConstantMotion : public AMotion {
  public:
    ConstantMotion(float v, int duration, int* destroyed)
        : value(v), durationMSec(duration), destroyedCount(destroyed) {}
    ~ConstantMotion() override {
        if (destroyedCount) ++*destroyedCount;
    }
    int getDurationMSec() override { return durationMSec; }
    void updateParamExe(APuppetModel* model, long long, float w, MotionQueueEnt*) override {
        model->setParamFloat("A", value, w);
    }

  private:
    float value;
    int durationMSec;
    int* destroyedCount;
};

// Three seconds of A at `value`, with the given fade-out.
std::string flat(int value, int fadeOut) {
    std::string text = "$fps=10\n$fadein=0\n$fadeout=" + std::to_string(fadeOut) + "\nA=";
    for (int i = 0; i < 30; ++i) text += (i ? "," : "") + std::to_string(value);
    return text;
}

TEST_F(QueueTest, StartFadesOutThePlayingMotionAndRemovesItAfterwards) {
    PuppetMotion* old = load(flat(100, 200));
    PuppetMotion* next = load(flat(0, 0));
    APuppetModel* model = makeModel({{"A", 0, 100}});
    MotionQueueManager queue;
    queue.setMotionDebugMode(true);
    int first = queue.startMotion(old, false);
    updateAt(queue, model, T0);
    EXPECT_EQ(queue.getMotionQueueEnt(first)->getEndTimeMSec(), T0 + 3000);

    UtSystem::setUserTimeMSec(T0 + 100);
    int second = queue.startMotion(next, false);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(queue.getMotionQueueEnt(first)->getEndTimeMSec(), T0 + 300);  // now + its fade-out
    EXPECT_EQ(queue.getMotionQueueEnt(second)->getEndTimeMSec(), -1);       // not started yet

    updateAt(queue, model, T0 + 200);
    MotionQueueEnt* fading = queue.getMotionQueueEnt(first);
    ASSERT_NE(fading, nullptr);
    EXPECT_FLOAT_EQ(fading->getStateWeight(), UtMotion::getEasingSine(0.5f));
    EXPECT_EQ(queue.getMotionQueueEnt(second)->getStateWeight(), 1.0f);
    EXPECT_EQ(value(model, "A"), 0);  // the newest motion writes last, at full weight

    updateAt(queue, model, T0 + 300);  // the end itself still plays
    EXPECT_NE(queue.getMotionQueueEnt(first), nullptr);
    EXPECT_FALSE(queue.isFinished(first));
    updateAt(queue, model, T0 + 301);
    EXPECT_EQ(queue.getMotionQueueEnt(first), nullptr);
    EXPECT_TRUE(queue.isFinished(first));
    EXPECT_FALSE(queue.isFinished(second));
    EXPECT_FALSE(queue.isFinished());
    EXPECT_EQ(queue.getQueueSize(), 1);

    char line[160];
    std::snprintf(line, sizeof(line),
                  "MotionQueueManager[size: 1]->startMotion() / start fade out (m%d)\n", first);
    EXPECT_EQ(log.count(line), 1);
    std::snprintf(line, sizeof(line),
                  "MotionQueueManager[size: 2]->startMotion() / NEW_TMP motion (m%d)\n", second);
    EXPECT_EQ(log.count(line), 1);
    std::snprintf(line, sizeof(line),
                  "MotionQueueManager[size: 1]->updateParam() / finish motion (m%d)\n", first);
    EXPECT_EQ(log.count(line), 1);

    queue.DUMP();
    EXPECT_TRUE(log.contains("-- MotionQueueManager::Dump --"));
    std::snprintf(line, sizeof(line), "MotionQueueEnt[0] :: %d\n", second);
    EXPECT_EQ(log.count(line), 1);
}

TEST_F(QueueTest, AFadeOutNeverMovesAnEarlierEndLater) {
    PuppetMotion* shortOne = load("$fadein=0\n$fadeout=1000\nA=1,1,1\n");  // ends after 100 ms
    APuppetModel* model = makeModel({{"A", 0, 100}});
    MotionQueueManager queue;
    int no = queue.startMotion(shortOne, false);
    updateAt(queue, model, T0);
    UtSystem::setUserTimeMSec(T0 + 50);
    EXPECT_EQ(queue.startMotion(nullptr, false), -1);  // null: no entry, yet the others fade
    EXPECT_EQ(queue.getMotionQueueEnt(no)->getEndTimeMSec(), T0 + 100);
    EXPECT_EQ(queue.getQueueSize(), 1);

    // An endless motion gets its first end from the fade-out.
    ConstantMotion endless(5, -1, nullptr);
    endless.setFadeOut(400);
    int e = queue.startMotion(&endless, false);
    updateAt(queue, model, T0 + 60);
    EXPECT_EQ(queue.getMotionQueueEnt(e)->getEndTimeMSec(), -1);
    UtSystem::setUserTimeMSec(T0 + 70);
    queue.startMotion(nullptr, false);
    EXPECT_EQ(queue.getMotionQueueEnt(e)->getEndTimeMSec(), T0 + 470);
    queue.stopAllMotions();
}

TEST_F(QueueTest, EndlessMotionsPlayUntilStoppedAndOwnedOnesAreDestroyed) {
    int destroyed = 0;
    APuppetModel* model = makeModel({{"A", 0, 100}});
    MotionQueueManager queue;
    EXPECT_FALSE(queue.updateParam(model));  // nothing played
    EXPECT_TRUE(queue.isFinished());

    auto* owned = new ConstantMotion(40, 0, &destroyed);  // a duration of 0 has no end either
    owned->setFadeIn(0);
    int no = queue.startMotion(owned, true);
    ConstantMotion borrowed(60, -1, &destroyed);
    borrowed.setFadeIn(0);
    for (long long t = T0; t < T0 + 100000; t += 25000) updateAt(queue, model, t);
    EXPECT_EQ(queue.getQueueSize(), 1);
    EXPECT_FALSE(queue.isFinished(no));
    EXPECT_EQ(value(model, "A"), 40);

    int other = queue.startMotion(&borrowed, false);  // fades the owned one out over 1000 ms
    updateAt(queue, model, T0 + 75500);
    EXPECT_EQ(queue.getQueueSize(), 2);
    queue.stopAllMotions();
    EXPECT_EQ(queue.getQueueSize(), 0);
    EXPECT_EQ(destroyed, 1);  // the owned one only
    EXPECT_TRUE(queue.isFinished(other));
    EXPECT_EQ(queue.getMotionQueueEnt(no), nullptr);

    // An owned motion also goes when its entry finishes.
    auto* brief = new ConstantMotion(1, 10, &destroyed);
    queue.startMotion(brief, true);
    updateAt(queue, model, T0 + 200000);
    updateAt(queue, model, T0 + 200011);
    EXPECT_EQ(queue.getQueueSize(), 0);
    EXPECT_EQ(destroyed, 2);
}

TEST(UtMotionTest, EasingSine) {
    struct Case {
        float x;
        float expected;
    };
    const Case cases[] = {
        {-0.1f, 0}, {0, 0}, {0.25f, 0.14643842f}, {0.5f, 0.4999768f}, {1, 1}, {2, 1},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(UtMotion::getEasingSine(c.x), c.expected) << c.x;
    // 3.1415 instead of pi: not quite a half in the middle, exactly 1 at the end once narrowed.
    EXPECT_NE(UtMotion::getEasingSine(0.5f), 0.5f);
    EXPECT_EQ(UtMotion::getEasingSine(1), 1.0f);
    EXPECT_EQ(UtMotion::getEasingSine(-0.1f), 0.0f);
    EXPECT_EQ(UtMotion::getEasingSine(2), 1.0f);
}

}  // namespace
}  // namespace puppet::test
