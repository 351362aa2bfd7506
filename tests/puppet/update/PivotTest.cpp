// Parameters, pivot search, corner tables and the blends of every order.

#include <cmath>
#include <limits>
#include <random>

#include "UpdateTestSupport.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/model/PivotManager.h"

namespace puppet::test {
namespace {

// Checks pivot search and blending at two levels. The lower-level tests set parameters and call
// calcPivotValue, then read the stored search result or pass its count on to calcPivotIndexies.
// The others run a whole update and compare the mesh context with sums worked out in the test or
// with fixed numbers. Models are built from JSON text, with one shape per combination of pivots.
// The last tests cover the parameter table itself and the skipping of unchanged items.
class PivotTest : public UpdateTest {
  protected:
    // The mesh name must exist in the model: an unknown name gives index -1, and the result is
    // used here without a check.
    PivotManager& pivotsOf(APuppetModel* m, const char* mesh) {
        return *m->getDrawData(m->getDrawDataIndex(mesh))->pivotManager;
    }
};

// The expected factor is the position between two neighbouring pivots: 15 lies between 0 (index 1)
// and 30, so t is 15 / 30 = 0.5. A value 0.00005 off a pivot counts as on it, while 0.0002 off
// does not. Past either end the nearest pivot is kept with t 0 and the outside flag set.
TEST_F(PivotTest, PivotSearchFindsIndexFactorAndOutsideFlag) {
    APuppetModel* m = load(modelJson(
        param("X", -100, 100) + ", " + param("Y", -1, 1),
        {partJson("P", {},
                  {meshJson("THREE", nullptr, "[" + pivot("X", {-30, 0, 30}) + "]",
                            {{0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1}}),
                   meshJson("ONE", nullptr, "[" + pivot("Y", {0}) + "]", {{0, 0, 1, 0, 0, 1}})})}));
    struct Case {
        const char* mesh;
        const char* param;
        float value;
        int index;
        float t;
        bool outside;
    } cases[] = {
        {"THREE", "X", 15, 1, 0.5f, false},    {"THREE", "X", 30.00005f, 2, 0, false},
        {"THREE", "X", 45, 2, 0, true},        {"THREE", "X", -45, 0, 0, true},
        {"THREE", "X", -30, 0, 0, false},      {"THREE", "X", -15, 0, 0.5f, false},
        {"THREE", "X", 0.00005f, 1, 0, false}, {"THREE", "X", 29.9998f, 1, 0.99999f, false},
        {"ONE", "Y", 0.00005f, 0, 0, false},   {"ONE", "Y", 0.0002f, 0, 0, true},
        {"ONE", "Y", -0.0002f, 0, 0, true},
    };
    ModelContext& ctx = *m->getModelContext();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mesh) + " at " + num(c.value));
        m->setParamFloat(c.param, c.value);
        // Starts false for each case, so an earlier case that was outside cannot leak into this
        // one.
        bool outside = false;
        PivotManager& pm = pivotsOf(m, c.mesh);
        // Must run before the checks below, as it stores foundPivot and foundFactor in the pivot
        // entries and returns how many parameters lie between pivots.
        int between = pm.calcPivotValue(ctx, &outside);
        // Each of these meshes has a single pivot parameter, so back() is the one under test.
        EXPECT_EQ(pm.pivotsByParam->back()->foundPivot, c.index);
        EXPECT_NEAR(pm.pivotsByParam->back()->foundFactor, c.t, 1e-4);
        EXPECT_EQ(between, c.t != 0 ? 1 : 0);
        EXPECT_EQ(outside, c.outside);
    }
}

TEST_F(PivotTest, CornerTableVariesTheFirstParameterFastest) {
    // Six shapes for the 2 × 3 pivot combinations; they can be equal because only the indices are
    // checked.
    std::vector<std::vector<double>> shapes(6, {0, 0, 1, 0, 0, 1});
    APuppetModel* m = load(modelJson(
        param("A", 0, 1) + ", " + param("B", 0, 2),
        {partJson(
            "P", {},
            {meshJson("M", nullptr, "[" + pivot("A", {0, 1}) + ", " + pivot("B", {0, 1, 2}) + "]",
                      shapes)})}));
    m->setParamFloat("A", 0.5f);
    m->setParamFloat("B", 1.5f);
    ModelContext& ctx = *m->getModelContext();
    PivotManager& pm = pivotsOf(m, "M");
    bool outside = false;
    int count = pm.calcPivotValue(ctx, &outside);
    ASSERT_EQ(count, 2);
    // One element more than the largest corner set, for the closing 0xFFFF; the factors likewise
    // end with -1.
    unsigned short table[PivotManager::MAX_CORNERS + 1];
    float factors[PivotManager::MAX_BLEND_PARAMS + 1];
    EXPECT_EQ(pm.calcPivotIndexies(table, factors, count), 2);
    EXPECT_EQ(std::vector<int>(table, table + 5), (std::vector<int>{2, 3, 4, 5, 0xFFFF}));
    EXPECT_EQ(std::vector<float>(factors, factors + 3), (std::vector<float>{0.5f, 0.5f, -1.0f}));

    // B on a pivot: only A blends, B's pivot shifts both corners by its stride.
    m->setParamFloat("B", 2.0f);
    // The search has to be repeated after a parameter change, since calcPivotIndexies works from
    // the stored pivots and factors.
    count = pm.calcPivotValue(ctx, &outside);
    ASSERT_EQ(pm.calcPivotIndexies(table, factors, count), 1);
    EXPECT_EQ(std::vector<int>(table, table + 3), (std::vector<int>{4, 5, 0xFFFF}));
}

// Every blend order against the direct weighted sum Σ w_k·v_k, with w_k the product of t or
// 1 - t per parameter; beyond six parameters between pivots only the first six blend.
TEST_F(PivotTest, BlendsOfEveryOrderMatchTheWeightedSum) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    // Factors stay at least 0.05 away from both pivots, so the search cannot snap a parameter to a
    // pivot and lower the blend order.
    std::uniform_real_distribution<float> unit(0.05f, 0.95f), value(-50, 50);
    for (int k = 0; k <= 7; ++k) {
        SCOPED_TRACE("parameters between pivots: " + std::to_string(k));
        // Each parameter has two pivots, so k of them need 2^k shapes; k = 0 gives one shape and
        // an empty pivot list.
        int combos = 1 << k;
        std::string params, pivots = "[";
        for (int j = 0; j < k; ++j) {
            std::string id = "T" + std::to_string(j);
            params += (j ? ", " : "") + param(id.c_str(), 0, 1);
            pivots += (j ? ", " : "") + pivot(id.c_str(), {0, 1});
        }
        pivots += "]";
        std::vector<std::vector<double>> shapes;
        std::vector<double> opacities, orders;
        for (int c = 0; c < combos; ++c) {
            std::vector<double> s;
            for (int i = 0; i < 6; ++i) s.push_back(value(random));
            shapes.push_back(s);
            opacities.push_back(unit(random));
            orders.push_back(400 + std::floor(value(random)));
        }
        APuppetModel* m = load(modelJson(
            params,
            {partJson("P", {}, {meshJson("M", nullptr, pivots, shapes, orders, opacities)})}));
        std::vector<float> t;
        for (int j = 0; j < k; ++j) {
            t.push_back(unit(random));
            m->setParamFloat(("T" + std::to_string(j)).c_str(), t.back());
        }
        // Drops lines from loading and earlier rounds, so the log check below sees this update
        // alone.
        log.lines.clear();
        m->update();

        int blended = std::min(k, PivotManager::MAX_BLEND_PARAMS);
        double opacity = 0, order = 0;
        std::vector<double> pts(6, 0.0);
        // With k = 7 this covers the first 64 of 128 shapes, those where T6 is at its pivot 0; T6
        // then has no weight although its value is between pivots.
        for (int c = 0; c < (1 << blended); ++c) {
            double w = 1;
            // Bit j of c tells which pivot of parameter j the shape belongs to. For c = 5 (binary
            // 101) T0 and T2 give t, and T1 gives 1 - t.
            for (int j = 0; j < blended; ++j) w *= (c >> j & 1) ? t[size_t(j)] : 1 - t[size_t(j)];
            opacity += w * opacities[size_t(c)];
            order += w * orders[size_t(c)];
            for (int i = 0; i < 6; ++i) pts[size_t(i)] += w * shapes[size_t(c)][size_t(i)];
        }
        DDTextureContext* c = meshContext(m, "M");
        EXPECT_NEAR(c->blendedOpacity, opacity, 1e-5);
        std::vector<float> got = points(m, "M");
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[size_t(i)], pts[size_t(i)], 1e-4) << i;
        // From five parameters on the order is one weighted sum, truncated once.
        if (k >= 5) {
            EXPECT_EQ(c->drawOrder, int(std::trunc(order)));
        }
        // 128 is 2^7, the corner count that seven parameters would need.
        EXPECT_EQ(log.contains("Over the interpolation buffer size :: 128"), k == 7);
    }
}

// Draw orders are blended one axis at a time, each step truncated toward zero.
TEST_F(PivotTest, DrawOrderBlendTruncatesAtEveryAxis) {
    // The three-parameter case runs 10..80 along t0 = 0.25 to 12, 32, 52, 72 (each cut from .5),
    // along t1 = 0.5 to 22 and 62, and along t2 = 0.75 to 52. The negative cases give -1.5 and
    // expect -1, which rounding down would miss.
    struct Case {
        std::vector<double> orders;
        std::vector<float> t;
        int expected;
    } cases[] = {
        {{500, 501}, {0.5f}, 500},
        {{-3, 0}, {0.5f}, -1},
        {{0, -3}, {0.5f}, -1},
        {{500, 504}, {0.8f}, 503},
        // (0, 1) and (1, 2) at t0 = 0.5 truncate to 0 and 1 before blending along t1: 0, where
        // the plain weighted sum would give 1.
        {{0, 1, 1, 2}, {0.5f, 0.5f}, 0},
        {{10, 20, 30, 40, 50, 60, 70, 80}, {0.25f, 0.5f, 0.75f}, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(list(c.orders));
        std::string params, pivots = "[";
        for (size_t j = 0; j < c.t.size(); ++j) {
            std::string id = "D" + std::to_string(j);
            params += (j ? ", " : "") + param(id.c_str(), 0, 1);
            pivots += (j ? ", " : "") + pivot(id.c_str(), {0, 1});
        }
        // The number of orders must be 2 to the number of factors, as there is one shape per
        // order.
        std::vector<std::vector<double>> shapes(c.orders.size(), {0, 0, 1, 0, 0, 1});
        APuppetModel* m = load(modelJson(
            params, {partJson("P", {}, {meshJson("M", nullptr, pivots + "]", shapes, c.orders)})}));
        for (size_t j = 0; j < c.t.size(); ++j)
            m->setParamFloat(("D" + std::to_string(j)).c_str(), c.t[j]);
        m->update();
        EXPECT_EQ(meshContext(m, "M")->drawOrder, c.expected);
    }
}

TEST_F(PivotTest, ParameterOperationsClampAndWeigh) {
    APuppetModel* m = load(modelJson(param("X", -30, 30, 2), {}));
    struct Case {
        const char* what;
        void (*apply)(APuppetModel*);
        float start, expected;
    } cases[] = {
        {"set, weight 0.25", [](APuppetModel* p) { p->setParamFloat("X", 10, 0.25f); }, 2, 4},
        {"set, weight 1", [](APuppetModel* p) { p->setParamFloat("X", 10); }, 2, 10},
        {"set above the range", [](APuppetModel* p) { p->setParamFloat("X", 31); }, 2, 30},
        {"set below the range", [](APuppetModel* p) { p->setParamFloat("X", -99); }, 2, -30},
        {"set NaN", [](APuppetModel* p) { p->setParamFloat("X", std::nanf("")); }, 2, 0},
        {"mult 0.5, weight 0.5", [](APuppetModel* p) { p->multParamFloat("X", 0.5f, 0.5f); }, 8, 6},
        {"add past the maximum", [](APuppetModel* p) { p->addToParamFloat("X", 50); }, 8, 30},
        {"add, weight 0.5", [](APuppetModel* p) { p->addToParamFloat("X", -4, 0.5f); }, 8, 6},
    };
    for (const Case& c : cases) {
        // Sets the start value at full weight, so no case depends on the result of the one before,
        // not even the NaN case.
        m->setParamFloat("X", c.start);
        c.apply(m);
        EXPECT_FLOAT_EQ(m->getParamFloat("X"), c.expected) << c.what;
    }
    EXPECT_FLOAT_EQ(m->getParamFloat("X"), 6);

    // Unknown names are added with value 0 and range ±1000000.
    ModelContext& ctx = *m->getModelContext();
    EXPECT_EQ(ctx.getParamCount(), 1);
    // Reading is enough to add the name, which is why the count rises to 2 without a set.
    EXPECT_FLOAT_EQ(m->getParamFloat("NEW"), 0);
    EXPECT_EQ(ctx.getParamCount(), 2);
    m->setParamFloat("NEW", 5e6f);
    EXPECT_FLOAT_EQ(m->getParamFloat("NEW"), 1e6f);
    ctx.setParamFloat(unsigned(ctx.getParamCount()), 3);  // beyond the table: ignored
    EXPECT_EQ(ctx.getParamCount(), 2);
}

// loadParam restores just the entries that existed at the last saveParam, and does nothing before
// the first one.
TEST_F(PivotTest, SaveAndLoadParameters) {
    APuppetModel* m = load(modelJson(param("X", -30, 30, 2), {}));
    m->setParamFloat("X", 7);
    m->loadParam();  // nothing saved yet
    EXPECT_FLOAT_EQ(m->getParamFloat("X"), 7);
    m->saveParam();
    m->setParamFloat("X", 9);
    m->setParamFloat("LATER", 3);  // added after the save: loadParam leaves it alone
    m->loadParam();
    EXPECT_FLOAT_EQ(m->getParamFloat("X"), 7);
    EXPECT_FLOAT_EQ(m->getParamFloat("LATER"), 3);
    m->saveParam();  // the saved copy grows with the table
    m->setParamFloat("LATER", 4);
    m->loadParam();
    EXPECT_FLOAT_EQ(m->getParamFloat("LATER"), 3);
}

// The first update after init computes everything; later ones skip items whose parameters did
// not change (they keep their results even if the data under them changed).
TEST_F(PivotTest, UnchangedItemsKeepTheirResults) {
    // The first point's x is 1 at pivot 0 and 11 at pivot 1, which makes it easy to tell a kept
    // result from a recomputed one.
    APuppetModel* m = load(modelJson(
        param("X", 0, 1), {partJson("P", {},
                                    {meshJson("M", nullptr, "[" + pivot("X", {0, 1}) + "]",
                                              {{1, 2, 3, 4, 5, 6}, {11, 12, 13, 14, 15, 16}})})}));
    m->update();
    EXPECT_EQ(points(m, "M"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // Changes the source shape behind the model's back; no parameter changes, so the next update
    // must not notice. The cast relies on draw data 0 being the mesh.
    auto* mesh = static_cast<DDTexture*>(m->getDrawData(0));
    (*mesh->pointsPerCombination)[0][0] = 100;
    m->update();
    EXPECT_EQ(points(m, "M")[0], 1);
    EXPECT_EQ(meshContext(m, "M")->unchangedFrames, 1);
    m->setParamFloat("X", 0);  // the same value is no change
    m->update();
    EXPECT_EQ(points(m, "M")[0], 1);
    m->setParamFloat("X", 0.5f);
    m->update();
    // Now the edited shape is read: halfway between 100 and 11 is 55.5.
    EXPECT_FLOAT_EQ(points(m, "M")[0], 55.5f);
    EXPECT_EQ(meshContext(m, "M")->unchangedFrames, 0);
    m->init();  // a new setup recomputes everything again
    m->update();
    // init also puts X back to its default at pivot 0, so the edited 100 appears unblended; with X
    // still at 0.5 it would be 55.5.
    EXPECT_FLOAT_EQ(points(m, "M")[0], 100);
}

}  // namespace
}  // namespace puppet::test
