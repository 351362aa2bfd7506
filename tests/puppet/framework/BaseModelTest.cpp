/*
 * Tests BaseModel, which loads a model file and its motions, expressions, physics and pose one by
 * one, and PreviewModel, which loads them from a single settings file. The fixture's helpers write
 * small input files and return their paths; the models load these and are checked through their
 * accessors. Failures are recognised by an empty result and by the message in the fixture's log. A
 * load that fails must still leave an object that can be queried or updated.
 */
#include <gtest/gtest.h>

#include <string>

#include "FrameworkTestSupport.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/motion/PuppetMotion.h"
#include "puppet/desktop/PreviewModel.h"
#include "puppet/framework/BaseModel.h"
#include "puppet/framework/ModelMatrix.h"
#include "puppet/framework/MotionManager.h"
#include "puppet/framework/TargetPoint.h"

namespace puppet::framework {
namespace {

class BaseModelTest : public test::FrameworkTest {};

TEST_F(BaseModelTest, LoadedModelIsTwoUnitsWideAndCentred) {
    std::string moc = writeModel("tall.moc", test::characterText(1280, 1600));
    BaseModel model;
    model.setDebugLog(true);
    model.loadModelData(moc.c_str());
    ASSERT_TRUE(model.hasModel());
    EXPECT_TRUE(log.contains("Load model : " + moc));
    // A width of two units gives the scale 2 / 1280 = 0.0015625. Scale y is negative because
    // canvas y runs down, and the offset 800 * 0.0015625 = 1.25 brings the middle row to 0.
    const ModelMatrix& m = *model.getModelMatrix();
    EXPECT_FLOAT_EQ(m.getScaleX(), 0.0015625f);
    EXPECT_FLOAT_EQ(m.getScaleY(), -0.0015625f);
    EXPECT_FLOAT_EQ(m.getTranslateX(), -1);
    EXPECT_FLOAT_EQ(m.getTranslateY(), 1.25f);
    EXPECT_FLOAT_EQ(m.transformX(640), 0);
    EXPECT_FLOAT_EQ(m.transformY(800), 0);
}

TEST_F(BaseModelTest, AModelFileThatFailsLeavesNoModelAndSaysWhy) {
    struct Case {
        std::string path;
        const char* reason;
    };
    // The length is given explicitly because the text contains zero bytes; without it the string
    // would end after \x0b.
    std::string damaged = write("damaged.moc", std::string("moc\x0b\x00\x00", 6));
    std::string tooNew = write("new.moc", std::string("moc\x0c", 4));
    for (const Case& c : {Case{path("missing.moc"), "(error 1001)"}, Case{damaged, "(error 2001)"},
                          Case{tooNew, "(error 2000)"}}) {
        // The log outlives the model of one pass, so older lines are dropped before looking for
        // this case's message.
        log.lines.clear();
        BaseModel model;
        model.loadModelData(c.path.c_str());
        EXPECT_FALSE(model.hasModel()) << c.path;
        EXPECT_EQ(model.getModelMatrix(), nullptr);
        EXPECT_TRUE(log.contains("Error : Failed to loadModelData(). " + c.path + " " + c.reason))
            << c.path;
        EXPECT_FALSE(model.hitTestSimple("MESH_BODY", 0, 0));
        model.loadTexture(0, path("t.png").c_str());  // quietly nothing
        EXPECT_EQ(model.getTextureCount(), 0);
    }
}

TEST_F(BaseModelTest, AStaleRuntimeErrorDoesNotFailTheNextLoad) {
    // The runtime's error is set without reference to a model, so a value left by earlier code is
    // still there when the load starts; the load must not take it for its own failure.
    Puppet::setError(Puppet::ERROR_LOAD_FILE);
    BaseModel model;
    model.loadModelData(writeModel("m.moc").c_str());
    EXPECT_TRUE(model.hasModel());
}

TEST_F(BaseModelTest, HitTestUsesTheCanvasBoxStartingAtZero) {
    BaseModel model;
    model.loadModelData(writeModel("m.moc").c_str());
    ASSERT_TRUE(model.hasModel());
    model.getRuntimeModel()->update();
    const ModelMatrix& m = *model.getModelMatrix();
    struct Case {
        const char* id;
        float canvasX, canvasY;
        bool hit;
    };
    // The points are in canvas units, while hitTestSimple expects them after the model matrix,
    // hence the transforms in the call below. An id that is not in the model is a miss, not an
    // error.
    for (const Case& c : {
             Case{"MESH_BODY", 200, 200, true},
             Case{"MESH_BODY", 100, 300, true},  // the box's corner, outside the triangle
             Case{"MESH_BODY", 350, 200, false},
             Case{"MESH_BODY", 200, 50, false},
             Case{"MESH_LEFT", -30, 120, true},
             // The box's right edge starts at 0, not at the drawable's −10.
             Case{"MESH_LEFT", -5, 120, true},
             Case{"MESH_LEFT", 5, 120, false},
             Case{"MESH_LEFT", -30, 160, false},
             Case{"NO_SUCH_MESH", 200, 200, false},
         }) {
        EXPECT_EQ(model.hitTestSimple(c.id, m.transformX(c.canvasX), m.transformY(c.canvasY)),
                  c.hit)
            << c.id << " " << c.canvasX << "," << c.canvasY;
    }
}

TEST_F(BaseModelTest, MotionsAndExpressionsLoadedTwiceReplaceTheOlderOne) {
    BaseModel model;
    std::string a = write("a.mtn", "PARAM_A=1,2,3\n");
    std::string b = write("b.mtn", "PARAM_A=1\n");
    AMotion* first = model.loadMotion("idle_0", a.c_str());
    ASSERT_NE(first, nullptr);
    AMotion* second = model.loadMotion("idle_0", b.c_str());
    // Loading under a used name replaces the entry, so first is not used from here on. The length
    // tells the two files apart: a.mtn has three values, b.mtn one.
    EXPECT_EQ(model.getMotion("idle_0"), second);
    EXPECT_EQ(static_cast<PuppetMotion*>(second)->getMaxLength(), 1);
    // Without a name the caller owns it; an unreadable file gives nothing.
    AMotion* unstored = model.loadMotion(nullptr, a.c_str());
    ASSERT_NE(unstored, nullptr);
    EXPECT_EQ(model.getMotion("idle_0"), second);
    delete unstored;
    EXPECT_EQ(model.loadMotion("idle_1", path("none.mtn").c_str()), nullptr);
    EXPECT_EQ(model.getMotion("idle_1"), nullptr);
    EXPECT_TRUE(log.contains("Cannot read motion file " + path("none.mtn")));

    std::string smile = write("smile.json", R"({"params": [{"id": "P", "val": 1}]})");
    model.loadExpression("smile", smile.c_str());
    AMotion* older = model.getExpression("smile");
    ASSERT_NE(older, nullptr);
    model.loadExpression("smile", smile.c_str());
    EXPECT_NE(model.getExpression("smile"), nullptr);
    // A file that is not JSON: logged, nothing stored under the name any more.
    std::string broken = write("broken.json", "{\"params\": [");
    model.loadExpression("smile", broken.c_str());
    EXPECT_EQ(model.getExpression("smile"), nullptr);
    EXPECT_TRUE(log.contains("Cannot use expression file " + broken + ": not a JSON document"));
}

TEST_F(BaseModelTest, PhysicsAndPoseFilesThatCannotBeUsedAreLeftOut) {
    BaseModel model;
    // An empty file can be read but is not JSON, while none.json cannot be read at all, so the two
    // loads below fail in different ways and log different messages.
    std::string broken = write("broken.json", "");
    model.loadPhysics(path("none.json").c_str());
    model.loadPose(broken.c_str());
    EXPECT_EQ(model.getPhysics(), nullptr);
    EXPECT_EQ(model.getPose(), nullptr);
    EXPECT_TRUE(log.contains("Cannot read physics file " + path("none.json")));
    EXPECT_TRUE(log.contains("Cannot use pose file " + broken + ": not a JSON document"));
}

TEST_F(BaseModelTest, AccessorsAndTheDragTarget) {
    BaseModel model;
    EXPECT_EQ(model.getStartTimeMSec(), test::START_MSEC);
    EXPECT_FLOAT_EQ(model.getAlpha(), 1);
    EXPECT_FALSE(model.isInitialized());
    EXPECT_FALSE(model.isUpdating());
    model.setDrag(0.5f, -0.25f);
    EXPECT_FLOAT_EQ(model.getDragTarget()->targetX, 0.5f);
    EXPECT_FLOAT_EQ(model.getDragTarget()->targetY, -0.25f);
    ASSERT_NE(model.getMotionManager(), nullptr);
    ASSERT_NE(model.getExpressionManager(), nullptr);
    // Motions and expressions need separate managers so that an expression can run beside a
    // motion.
    EXPECT_NE(model.getMotionManager(), model.getExpressionManager());
}

// Everything a settings file names, through the preview model the tools use.
TEST_F(BaseModelTest, ASettingsFileLoadsEverythingItNames) {
    writeModel("m.moc");
    write("idle.mtn", "PARAM_A=10\n");
    write("tap.mtn", "$fadein=0\n$fadeout=0\nPARAM_A=20\n");
    write("smile.json", R"({"params": [{"id": "PARAM_A", "val": 1}]})");
    write("m.pose.json",
          R"({"parts_visible": [{"group": [{"id": "PART_A1"}, {"id": "PART_A2"}]}]})");
    write("m.physics.json", R"({"physics_hair": []})");
    // The files are named without a directory and lie beside the settings file. none.mtn is not
    // written, which shows that one missing motion does not make the whole load fail.
    std::string settings = write("m.model.json", R"({
        "model": "m.moc", "physics": "m.physics.json", "pose": "m.pose.json",
        "expressions": [{"name": "smile", "file": "smile.json"}],
        "motions": {"tap_body": [{"file": "tap.mtn"}], "idle": [{"file": "idle.mtn"}, {"file": "none.mtn"}]},
        "init_param": [{"id": "PARAM_X", "val": 4}],
        "init_parts_visible": [{"id": "PART_B2", "val": 0.25}],
        "layout": {"width": 1, "x": 0.5}})");
    desktop::PreviewModel model;
    ASSERT_TRUE(model.load(settings));
    EXPECT_TRUE(model.isInitialized());
    EXPECT_FALSE(model.isUpdating());
    EXPECT_NE(model.getPhysics(), nullptr);
    EXPECT_NE(model.getPose(), nullptr);
    EXPECT_NE(model.getExpression("smile"), nullptr);
    // Motions from settings are stored under group name, underscore and index within the group, so
    // the first of idle is idle_0.
    EXPECT_NE(model.getMotion("idle_0"), nullptr);
    EXPECT_NE(model.getMotion("tap_body_0"), nullptr);
    EXPECT_EQ(model.getMotion("idle_1"), nullptr);  // its file is missing: logged, left out
    // The layout's width 1 replaces the two units of a plain load: 1 / 400 for this canvas, 400
    // wide, instead of 2 / 400. With the left edge at x = 0.5 the model spans 0.5 to 1.5.
    EXPECT_FLOAT_EQ(model.getModelMatrix()->getScaleX(), 1.0f / 400);
    EXPECT_FLOAT_EQ(model.getModelMatrix()->getTranslateX(), 0.5f);
    APuppetModel* rt = model.getRuntimeModel();
    EXPECT_FLOAT_EQ(rt->getParamFloat("PARAM_X"), 4);
    EXPECT_FLOAT_EQ(rt->getPartsOpacity("PART_B2"), 0.25f);
    EXPECT_TRUE(model.getMotionManager()->isFinished());

    // The initial values were saved: they survive the frame's loadParam.
    ASSERT_TRUE(model.playGroupMotion("tap_body", 0));
    // tap.mtn sets both fades to 0, so PARAM_A has the full value 20 in the very first frame.
    model.update(test::START_MSEC);
    EXPECT_FLOAT_EQ(rt->getParamFloat("PARAM_X"), 4);
    EXPECT_FLOAT_EQ(rt->getParamFloat("PARAM_A"), 20);
    // The group has one motion, so index 3 is out of range and refused.
    EXPECT_FALSE(model.playGroupMotion("tap_body", 3));
}

TEST_F(BaseModelTest, ASettingsFileThatCannotBeReadLeavesAnEmptyModel) {
    desktop::PreviewModel missing;
    EXPECT_FALSE(missing.load(path("none.model.json")));
    EXPECT_FALSE(missing.hasModel());
    missing.update(test::START_MSEC);  // nothing to do, nothing breaks

    desktop::PreviewModel noModel;
    // Here the settings can be read but the model file they name is absent: load() returns false,
    // yet the model counts as initialized, and the update below must cope with having no runtime
    // model.
    EXPECT_FALSE(noModel.load(write("a.model.json", R"({"model": "gone.moc"})")));
    EXPECT_TRUE(log.contains("Error : Failed to loadModelData(). " + path("gone.moc")));
    EXPECT_TRUE(noModel.isInitialized());
    noModel.update(test::START_MSEC);
}

}  // namespace
}  // namespace puppet::framework
