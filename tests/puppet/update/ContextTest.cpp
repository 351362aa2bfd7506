// The model context: deformer update order, availability, outside-range skipping, painting
// order, part opacities and the facade's mesh accessors.

#include <algorithm>
#include <random>

#include "UpdateTestSupport.h"
#include "puppet/core/deformer/IBaseData.h"
#include "puppet/core/id/BaseDataID.h"

namespace puppet::test {
namespace {

std::string rot(const std::string& id, const std::string& parent, const std::string& pivots = "[]",
                const std::string& frames = R"({"origin": [0, 0]})") {
    return "{\"id\": \"" + id + "\", \"type\": \"rotation\", \"parent\": " +
           (parent.empty() ? "null" : "\"" + parent + "\"") + ", \"pivots\": " + pivots +
           ", \"frames\": [" + frames + "]}";
}

std::string unitWarp(const std::string& id, const std::string& parent) {
    return "{\"id\": \"" + id + "\", \"type\": \"warp\", \"parent\": \"" + parent +
           "\", \"cells\": [1, 1], \"pivots\": [], \"grids\": [[0, 0, 1, 0, 0, 1, 1, 1]]}";
}

std::string triangle(const std::string& id, const char* parent, double order = 500) {
    return meshJson(id, parent, "[]", {{0, 0, 1, 0, 0, 1}}, {order});
}

class ContextTest : public UpdateTest {
  protected:
    static std::vector<std::string> updateOrder(APuppetModel* m) {
        ModelContext& ctx = *m->getModelContext();
        std::vector<std::string> ids;
        for (int i = 0; i < ctx.getDeformerCount(); ++i)
            ids.emplace_back(ctx.getBaseData(i)->getBaseDataID()->c_str());
        return ids;
    }
};

TEST_F(ContextTest, DeformersAreUpdatedAfterTheirParents) {
    // C and B are listed before their parents, B's parent A sits in a later part, D after A.
    APuppetModel* m = load(modelJson(
        "", {partJson("FRONT", {rot("C", "B"), rot("B", "A")}, {}),
             partJson("BACK", {rot("A", ""), rot("D", "A"), rot("LOST", "NOWHERE")}, {})}));
    EXPECT_EQ(updateOrder(m), (std::vector<std::string>{"A", "D", "B", "C"}));
}

// The order is that of repeated passes over the model's deformers, each appending every
// deformer whose parent is the canvas or already appended; checked on random forests with
// shared ids and missing parents against the passes run literally.
TEST_F(ContextTest, UpdateOrderEqualsRepeatedPasses) {
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        int n = 25;
        std::uniform_int_distribution<int> pick(0, 19);
        std::vector<std::pair<std::string, std::string>> deformers;  // id, parent ("" canvas)
        for (int i = 0; i < n; ++i) {
            std::string id = "D" + std::to_string(pick(random));
            int p = pick(random);
            std::string parent = p < 3    ? ""
                                 : p == 3 ? "MISSING"
                                          : "D" + std::to_string(pick(random));
            deformers.emplace_back(id, parent);
        }
        std::vector<std::string> expected;
        std::vector<bool> placed(size_t(n), false);
        for (bool moved = true; moved;) {
            moved = false;
            for (int i = 0; i < n; ++i) {
                if (placed[size_t(i)]) continue;
                const std::string& parent = deformers[size_t(i)].second;
                bool ready = parent.empty() ||
                             std::find(expected.begin(), expected.end(), parent) != expected.end();
                if (ready) {
                    expected.push_back(deformers[size_t(i)].first);
                    placed[size_t(i)] = true;
                    moved = true;
                }
            }
        }
        // Model order kept over three parts: the first third in the first part, and so on.
        std::vector<std::string> ordered[3];
        for (int i = 0; i < n; ++i)
            ordered[i * 3 / n].push_back(
                rot(deformers[size_t(i)].first, deformers[size_t(i)].second));
        APuppetModel* m =
            load(modelJson("", {partJson("P0", ordered[0], {}), partJson("P1", ordered[1], {}),
                                partJson("P2", ordered[2], {})}));
        EXPECT_EQ(updateOrder(m), expected) << "round " << round;
    }
}

TEST_F(ContextTest, MeshesOfMissingParentsAreNotDrawn) {
    APuppetModel* m = load(
        modelJson("", {partJson("P", {rot("ORPHAN", "NOWHERE")},
                                {triangle("ON_ORPHAN", "ORPHAN"), triangle("ON_NOTHING", "GHOST"),
                                 triangle("ON_CANVAS", nullptr)})}));
    m->update();
    m->update();
    EXPECT_FALSE(meshContext(m, "ON_ORPHAN")->available);
    EXPECT_FALSE(meshContext(m, "ON_NOTHING")->available);
    // Logged on every update, the failed lookup itself cached.
    EXPECT_EQ(log.count("Target BaseData[ORPHAN] is not available."), 2);
    EXPECT_EQ(log.count("Target BaseData[GHOST] is not available."), 2);
    EXPECT_EQ(paintOrder(m), (std::vector<std::string>{"ON_CANVAS"}));
}

// A deformer outside its range makes everything below it unavailable for that update, also a
// mesh two levels down whose own parent is inside its range.
TEST_F(ContextTest, OutsideRangeParentsHideTheirDescendants) {
    APuppetModel* m = load(modelJson(
        param("X", -5, 5),
        {partJson("P",
                  {rot("R", "", "[" + pivot("X", {0, 1}) + "]",
                       R"({"origin": [0, 0]}, {"origin": [10, 0]})"),
                   unitWarp("W", "R")},
                  {triangle("ON_R", "R"), triangle("ON_W", "W"), triangle("FREE", nullptr)})}));
    struct Case {
        float x;
        bool outside;
        std::vector<std::string> painted;
    } cases[] = {
        {0.5f, false, {"ON_R", "ON_W", "FREE"}},
        {3, true, {"FREE"}},
        {0.25f, false, {"ON_R", "ON_W", "FREE"}},
        // Only R changes: the unchanged warp and mesh below it are mapped again.
        {0.75f, false, {"ON_R", "ON_W", "FREE"}},
    };
    ModelContext& ctx = *m->getModelContext();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        m->setParamFloat("X", c.x);
        m->update();
        EXPECT_EQ(ctx.getBaseContext(0)->outsideRange, c.outside);
        EXPECT_EQ(ctx.getBaseContext(1)->available, !c.outside);
        EXPECT_FALSE(ctx.getBaseContext(1)->outsideRange);
        EXPECT_EQ(meshContext(m, "ON_W")->available, !c.outside);
        EXPECT_EQ(paintOrder(m), c.painted);
        // R's origin is at 10·X: the mesh's first point (0, 0) of the warp lands there.
        if (!c.outside) {
            EXPECT_FLOAT_EQ(points(m, "ON_W")[0], 10 * c.x);
        }
    }
}

TEST_F(ContextTest, MeshesOutsideTheirPivotsAreSkipped) {
    APuppetModel* m = load(modelJson(
        param("X", -5, 5),
        {partJson("P", {},
                  {meshJson("M", nullptr, "[" + pivot("X", {0, 1}) + "]",
                            {{0, 0, 1, 0, 0, 1}, {10, 0, 11, 0, 10, 1}}, {500, 500}, {1, 0.5})})}));
    struct Case {
        float x;
        bool outside;
        float opacity, firstX;  // what the context holds after the update
    } cases[] = {
        {0.5f, false, 0.75f, 5}, {-1, true, 0.75f, 5}, {2, true, 0.75f, 5}, {1, false, 0.5f, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        m->setParamFloat("X", c.x);
        m->update();
        DDTextureContext* ctx = meshContext(m, "M");
        EXPECT_EQ(ctx->outsideRange, c.outside);
        EXPECT_FLOAT_EQ(ctx->blendedOpacity, c.opacity);
        EXPECT_FLOAT_EQ(points(m, "M")[0], c.firstX);
        EXPECT_EQ(paintOrder(m).size(), c.outside ? 0u : 1u);
    }
}

TEST_F(ContextTest, PaintingOrderByDrawOrderThenModelOrder) {
    struct Case {
        std::vector<double> orders;
        std::vector<std::string> painted;
    } cases[] = {
        {{500, 500}, {"A", "B"}},
        {{501, 500}, {"B", "A"}},
        {{499, 500}, {"A", "B"}},
        {{500, 400, 500}, {"B", "A", "C"}},
        {{600, 500, 400, 500}, {"C", "B", "D", "A"}},
        // Orders far apart (no bucket per order): the same rule. Last, as the widened range
        // stays with the process.
        {{100000, -100000, 100000, 0}, {"B", "D", "A", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(list(c.orders));
        std::vector<std::string> meshes;
        for (size_t i = 0; i < c.orders.size(); ++i)
            meshes.push_back(triangle(std::string(1, char('A' + i)), nullptr, c.orders[i]));
        // The meshes spread over two parts: painting order ignores parts.
        std::vector<std::string> first(meshes.begin(), meshes.begin() + 1),
            rest(meshes.begin() + 1, meshes.end());
        APuppetModel* m =
            load(modelJson("", {partJson("P1", {}, first), partJson("P2", {}, rest)}));
        m->update();
        EXPECT_EQ(paintOrder(m), c.painted);
    }
}

TEST_F(ContextTest, PartOpacitiesByIndexAndName) {
    APuppetModel* m = load(
        "{\"canvas\": [300, 200], \"parts\": [" + partJson("SHOWN", {}, {triangle("M", nullptr)}) +
        ", {\"id\": \"HIDDEN\", \"visible\": false, \"deformers\": [], \"meshes\": []}]}");
    EXPECT_FLOAT_EQ(m->getPartsOpacity("SHOWN"), 1);
    EXPECT_FLOAT_EQ(m->getPartsOpacity("HIDDEN"), 0);
    EXPECT_FLOAT_EQ(m->getPartsOpacity("UNKNOWN"), 0);
    m->setPartsOpacity("HIDDEN", 0.5f);
    m->setPartsOpacity(0, 0.25f);
    m->setPartsOpacity(2, 0.9f);          // outside the parts: ignored
    m->setPartsOpacity("UNKNOWN", 0.9f);  // changes nothing
    EXPECT_FLOAT_EQ(m->getPartsOpacity(1), 0.5f);
    EXPECT_FLOAT_EQ(m->getPartsOpacity("SHOWN"), 0.25f);
    m->update();
    paintOrder(m);  // drawing copies the part's opacity into the mesh
    EXPECT_FLOAT_EQ(meshContext(m, "M")->partsOpacity, 0.25f);
    EXPECT_FLOAT_EQ(m->getCanvasWidth(), 300);
    EXPECT_FLOAT_EQ(m->getCanvasHeight(), 200);
}

TEST_F(ContextTest, MeshAccessorsRefuseIndicesOutsideTheMeshes) {
    APuppetModel* m = load(modelJson("", {partJson("P", {}, {triangle("M", nullptr)})}));
    m->update();
    int n = -1;
    EXPECT_EQ(m->getTransformedPoints(-1, &n), nullptr);
    EXPECT_EQ(m->getTransformedPoints(1, &n), nullptr);
    EXPECT_EQ(m->getIndexArray(1, &n), nullptr);
    EXPECT_EQ(m->getDrawDataIndex("NONE"), -1);
    ASSERT_NE(m->getIndexArray(0, &n), nullptr);
    EXPECT_EQ(n, 1);
    ASSERT_NE(m->getTransformedPoints(0, &n), nullptr);
    EXPECT_EQ(n, 3);

    APuppetModel empty;  // nothing loaded: no canvas
    EXPECT_FLOAT_EQ(empty.getCanvasWidth(), 0);
    EXPECT_FLOAT_EQ(empty.getCanvasHeight(), 0);
    empty.init();
    empty.update();
    EXPECT_EQ(empty.getModelContext()->getMeshCount(), 0);
}

TEST_F(ContextTest, InitAgainRestartsTheParameterTable) {
    APuppetModel* m = load(modelJson(param("X", -5, 5, 1), {}));
    m->setParamFloat("X", 3);
    m->getParamFloat("EXTRA");
    m->init();
    EXPECT_EQ(m->getModelContext()->getParamCount(), 1);
    EXPECT_FLOAT_EQ(m->getParamFloat("X"), 1);
}

}  // namespace
}  // namespace puppet::test
