// Playing a motion file through a queue: frame interpolation and the step rule, fades of the
// motion and of single lines, visibility and layout lines, keys without numbers, loops and the
// end of a play.

#include "MotionTestSupport.h"
#include "puppet/core/motion/UtMotion.h"

namespace puppet::test {
namespace {

using PlaybackTest = MotionTest;

constexpr long long T0 = 10000;

TEST_F(PlaybackTest, ThreeFramesAtFiftyMsInterpolateUnlessTheJumpIsAStep) {
    // Frame position 1.5 between 10 and 20: in-between when the jump of 10 is at most 0.4 of
    // the range, else the frame's own value.
    struct Case {
        float max;
        float expected;
    };
    const Case cases[] = {{100, 15}, {25, 15}, {24, 10}, {20, 10}};
    for (const Case& c : cases) {
        PuppetMotion* m = load("$fadein=0\n$fadeout=0\nPARAM_A=0,10,20\n");
        APuppetModel* model = makeModel({{"PARAM_A", 0, c.max}});
        MotionQueueManager queue;
        int no = queue.startMotion(m, false);
        updateAt(queue, model, T0);
        EXPECT_EQ(value(model, "PARAM_A"), 0) << c.max;
        updateAt(queue, model, T0 + 50);
        EXPECT_EQ(value(model, "PARAM_A"), c.expected) << c.max;
        ASSERT_NE(queue.getMotionQueueEnt(no), nullptr);
        EXPECT_EQ(queue.getMotionQueueEnt(no)->getStateWeight(), 1.0f);
    }
}

TEST_F(PlaybackTest, ShorterLinesHoldTheirLastValueAndWritesAreClamped) {
    PuppetMotion* m = load("$fps=10\n$fadein=0\n$fadeout=0\nA=1,2\nB=5,6,7,8\nC=50,60\n");
    APuppetModel* model = makeModel({{"A", -10, 10}, {"B", -10, 10}, {"C", 0, 30}});
    MotionQueueManager queue;
    queue.startMotion(m, false);
    updateAt(queue, model, T0);
    updateAt(queue, model, T0 + 300);  // frame 3
    EXPECT_EQ(value(model, "A"), 2);
    EXPECT_EQ(value(model, "B"), 8);
    EXPECT_EQ(value(model, "C"), 30);
}

TEST_F(PlaybackTest, MotionFadeInAndFadeOut) {
    // Ten frames a second for three seconds; fades of one second each.
    std::string text = "$fps=10\nA=";
    for (int i = 0; i < 30; ++i) text += i ? ",50" : "50";
    PuppetMotion* m = load(text);
    APuppetModel* model = makeModel({{"A", 0, 100}});
    MotionQueueManager queue;
    int no = queue.startMotion(m, false);
    struct Case {
        long long at;
        float weight;
    };
    const Case cases[] = {
        {0, 0},    {500, 0.4999768f},  // the easing's constant is 3.1415, not pi
        {1000, 1}, {2000, 1},         {2500, 0.4999768f},  // half a second before the end at 3000
    };
    for (const Case& c : cases) {
        set(model, "A", 0);
        updateAt(queue, model, T0 + c.at);
        MotionQueueEnt* entry = queue.getMotionQueueEnt(no);
        ASSERT_NE(entry, nullptr) << c.at;
        EXPECT_EQ(entry->getEndTimeMSec(), T0 + 3000);
        EXPECT_FLOAT_EQ(entry->getStateWeight(), c.weight) << c.at;
        EXPECT_FLOAT_EQ(value(model, "A"), 50 * c.weight) << c.at;
    }
    updateAt(queue, model, T0 + 3001);
    EXPECT_EQ(queue.getMotionQueueEnt(no), nullptr);  // finished and removed
}

TEST_F(PlaybackTest, LineFadesReplaceTheMotionsOwn) {
    struct Case {
        const char* setting;
        float a;  // A at 250 ms, from 0 towards 100
    };
    const float motionFade = 100 * UtMotion::getEasingSine(0.25f);  // motion fade-in 1000
    const Case cases[] = {
        {"$fadein:A=500", 100 * UtMotion::getEasingSine(0.5f)},
        {"$fadein:A=0", 100},
        {"$fadein:A=-1", motionFade},
        {"$fadeout:A=0", motionFade},  // a fade-out of its own keeps the motion's fade-in
    };
    for (const Case& c : cases) {
        PuppetMotion* m = load(std::string("$fps=10\n$fadeout=0\nA=100,100,100,100,100\n"
                                           "B=100,100,100,100,100\n") +
                               c.setting + "\n");
        APuppetModel* model = makeModel({{"A", 0, 100}, {"B", 0, 100}});
        MotionQueueManager queue;
        queue.startMotion(m, false);
        updateAt(queue, model, T0);
        set(model, "A", 0);
        set(model, "B", 0);
        updateAt(queue, model, T0 + 250);
        EXPECT_FLOAT_EQ(value(model, "A"), c.a) << c.setting;
        EXPECT_FLOAT_EQ(value(model, "B"), motionFade) << c.setting;
    }

    // The motion's weight applies to lines with fades of their own as well.
    PuppetMotion* m = load("$fadein=0\n$fadeout=0\n$fadein:A=0\nA=100,100,100\nB=100,100,100\n");
    m->setWeight(0.5f);
    APuppetModel* model = makeModel({{"A", 0, 100}, {"B", 0, 100}});
    MotionQueueManager queue;
    queue.startMotion(m, false);
    updateAt(queue, model, T0);
    EXPECT_FLOAT_EQ(value(model, "A"), 50);
    EXPECT_FLOAT_EQ(value(model, "B"), 50);
}

TEST_F(PlaybackTest, VisibilityLayoutAndKeysWithoutNumbers) {
    PuppetMotion* m =
        load("$fadeout=0\nVISIBLE:P=1,1\nLAYOUT:X=5,5\nLAYOUT:WIDTH=9\nEMPTY=\nA=10,10\n");
    APuppetModel* model = makeModel({{"X", -10, 10, 7}, {"EMPTY", -10, 10, 3}, {"A", 0, 10}});
    ModelContext& context = *model->getModelContext();
    MotionQueueManager queue;
    queue.startMotion(m, false);
    updateAt(queue, model, T0);
    updateAt(queue, model, T0 + 500);  // fade-in halfway
    EXPECT_FLOAT_EQ(value(model, "A"), 10 * 0.4999768f);
    EXPECT_EQ(value(model, "VISIBLE:P"), 1);  // set directly, unweighted
    EXPECT_EQ(value(model, "X"), 7);          // layout lines are not played
    EXPECT_EQ(value(model, "EMPTY"), 3);      // nothing to write
    // Only the visibility parameter was added by playback (and WIDTH, LAYOUT:X never).
    EXPECT_EQ(context.getParamCount(), 4);
    EXPECT_EQ(context.getParamIndex(ParamID::getID("WIDTH")), 4);  // added only now
}

TEST_F(PlaybackTest, LoopsRestartWithOrWithoutFadeIn) {
    for (bool fadeInOnLoop : {true, false}) {
        PuppetMotion* m = load("$fps=10\n$fadeout=0\nA=0,10,20\n");
        m->setLoop(true);
        m->setLoopFadeIn(fadeInOnLoop);
        APuppetModel* model = makeModel({{"A", 0, 100}});
        MotionQueueManager queue;
        int no = queue.startMotion(m, false);
        updateAt(queue, model, T0);
        MotionQueueEnt* entry = queue.getMotionQueueEnt(no);
        EXPECT_EQ(entry->getEndTimeMSec(), -1);  // a loop never ends by itself
        updateAt(queue, model, T0 + 1300);       // past the last frame: restart
        ASSERT_EQ(queue.getMotionQueueEnt(no), entry);
        EXPECT_FALSE(entry->isFinished());
        EXPECT_EQ(entry->getStartTimeMSec(), T0 + 1300);
        EXPECT_EQ(entry->getFadeInStartTimeMSec(), fadeInOnLoop ? T0 + 1300 : T0);
        set(model, "A", 0);
        updateAt(queue, model, T0 + 1350);  // frame 0.5 of the next round
        float weight = fadeInOnLoop ? UtMotion::getEasingSine(0.05f) : 1.0f;
        EXPECT_FLOAT_EQ(value(model, "A"), 5 * weight) << fadeInOnLoop;
    }
}

TEST_F(PlaybackTest, PlayEndsAfterTheLastFrameAndStartsAtItsOffset) {
    PuppetMotion* m = load("$fadein=0\n$fadeout=0\nA=0,10,20\n");
    APuppetModel* model = makeModel({{"A", 0, 100}});
    MotionQueueManager queue;
    int no = queue.startMotion(m, false);
    updateAt(queue, model, T0);
    updateAt(queue, model, T0 + 99);
    EXPECT_FALSE(queue.isFinished(no));
    updateAt(queue, model, T0 + 100);  // frame 3 of 3
    EXPECT_TRUE(queue.isFinished(no));
    EXPECT_TRUE(queue.isFinished());
    EXPECT_EQ(queue.getQueueSize(), 0);
    EXPECT_EQ(value(model, "A"), 20);

    m->setOffsetMSec(50);
    queue.startMotion(m, false);
    updateAt(queue, model, T0 + 1000);
    EXPECT_EQ(value(model, "A"), 15);  // frame 1.5 at once
}

TEST_F(PlaybackTest, OneMotionOnTwoModelsWritesEachModelsOwnParameters) {
    PuppetMotion* m = load("$fadein=0\n$fadeout=0\nA=1,1,1\nB=2,2,2\n");
    APuppetModel* first = makeModel({{"A", 0, 10}, {"B", 0, 10}});
    APuppetModel* second = makeModel({{"B", 0, 10}, {"A", 0, 10}});  // other numbers
    MotionQueueManager q1, q2;
    q1.startMotion(m, false);
    q2.startMotion(m, false);
    for (long long t : {T0, T0 + 10, T0 + 20}) {
        updateAt(q1, first, t);
        updateAt(q2, second, t);
    }
    for (APuppetModel* model : {first, second}) {
        EXPECT_EQ(value(model, "A"), 1);
        EXPECT_EQ(value(model, "B"), 2);
        EXPECT_EQ(model->getModelContext()->getParamCount(), 2);
    }
}

}  // namespace
}  // namespace puppet::test
