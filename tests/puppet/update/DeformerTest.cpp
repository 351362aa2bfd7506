// Rotation and warp deformers: frames, reflections, the warp's zones, and chains of both.

#include <cmath>

#include "UpdateTestSupport.h"

namespace puppet::test {
namespace {

std::string rotation(const char* id, const char* parent, const std::string& frame,
                     const char* extra = "") {
    return std::string("{\"id\": \"") + id + "\", \"type\": \"rotation\", \"parent\": " +
           (parent ? "\"" + std::string(parent) + "\"" : "null") +
           ", \"pivots\": [], \"frames\": [" + frame + "]" + extra + "}";
}

std::string warp(const char* id, const char* parent, int nx, int ny,
                 const std::vector<double>& grid, const char* extra = "") {
    return std::string("{\"id\": \"") + id + "\", \"type\": \"warp\", \"parent\": " +
           (parent ? "\"" + std::string(parent) + "\"" : "null") + ", \"cells\": [" +
           std::to_string(nx) + ", " + std::to_string(ny) + "], \"pivots\": [], \"grids\": [" +
           list(grid) + "]" + extra + "}";
}

// A mesh of three points on `parent`.
std::string probe(const char* parent, const std::vector<double>& pts) {
    return meshJson("PROBE", parent, "[]", {pts});
}

class DeformerTest : public UpdateTest {
  protected:
    // The probe's three points after one update of a model with these deformers.
    std::vector<float> mapped(const std::vector<std::string>& deformers, const char* parent,
                              const std::vector<double>& pts) {
        APuppetModel* m = load(modelJson("", {partJson("P", deformers, {probe(parent, pts)})}));
        m->update();
        EXPECT_TRUE(meshContext(m, "PROBE")->available);
        return points(m, "PROBE");
    }
};

void expectPoints(const std::vector<float>& got, const std::vector<double>& want,
                  double tol = 1e-4) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "coordinate " << i;
}

TEST_F(DeformerTest, RotationFramesWithReflections) {
    struct Case {
        const char* frame;
        std::vector<double> in, out;
    } cases[] = {
        {R"({"origin": [100, 50], "rotation": 90})",
         {1, 0, 0, 1, 0, 0},
         {100, 51, 99, 50, 100, 50}},
        {R"({"origin": [100, 50], "rotation": 90, "reflect": [true, false]})",
         {1, 0, 0, 1, 2, 2},
         {100, 49, 99, 50, 98, 48}},
        {R"({"origin": [0, 0], "rotation": 0, "reflect": [false, true]})",
         {1, 2, -3, 4, 0, 0},
         {1, -2, -3, -4, 0, 0}},
        // Only scale x enters the mapping (as the frame's canvas scale).
        {R"({"origin": [10, 10], "scale": [2, 5], "rotation": 0})",
         {1, 1, -1, 0, 0, 0},
         {12, 12, 8, 10, 10, 10}},
        {R"({"origin": [0, 0], "rotation": 180, "reflect": [true, true]})",
         {1, 2, 3, 4, 0, 0},
         {1, 2, 3, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        expectPoints(mapped({rotation("R", nullptr, c.frame)}, "R", c.in), c.out);
    }
}

// A 1×1 warp with corners (0,0), (10,0), (0,10), (10,10), and one whose corner (1,1) is pulled
// out to (20,20), so that the grid, the band and the affine fit differ.
TEST_F(DeformerTest, WarpInsideBandAndFarZones) {
    std::vector<double> square = {0, 0, 10, 0, 0, 10, 10, 10};
    std::vector<double> pulled = {0, 0, 10, 0, 0, 10, 20, 20};
    // The pulled grid's affine fit: F(u, v) = (-2.5, -2.5) + u·(15, 5) + v·(5, 15).
    struct Case {
        const char* what;
        const std::vector<double>& grid;
        double u, v;
        std::vector<double> out;
    } cases[] = {
        {"inside", square, 0.25, 0.5, {2.5, 5}},
        {"high zone", square, 1.5, 0.5, {15, 5}},
        {"far", square, 5, 5, {50, 50}},
        {"u = 0 is inside", square, 0, 0.5, {0, 5}},
        {"u = 1 is the border", square, 1, 0.5, {10, 5}},
        {"low zone", square, -1, 0.5, {-10, 5}},
        {"corner region", square, -1, -1, {-10, -10}},
        {"inside, upper triangle", pulled, 0.75, 0.75, {12.5, 12.5}},
        {"border of the pulled grid", pulled, 1, 0.5, {15, 10}},
        {"band next to the fit", pulled, 2.999, 0.5, {44.98625, 19.99625}},
        {"far from the pulled grid", pulled, 4, -3, {42.5, -27.5}},
        {"band corner region", pulled, 2, 2, {37.5, 37.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> got =
            mapped({warp("W", nullptr, 1, 1, c.grid)}, "W", {c.u, c.v, 0, 0, 0, 0});
        expectPoints({got[0], got[1]}, c.out, 1e-3);
    }
}

TEST_F(DeformerTest, WarpCellsSplitAlongTheirDiagonal) {
    // 2×1 cells; the right cell's top-right point is raised, so the two triangles differ.
    std::vector<double> grid = {0, 0, 10, 0, 20, 0, 0, 10, 10, 10, 20, 14};
    std::vector<float> got =
        mapped({warp("W", nullptr, 2, 1, grid)}, "W", {0.75, 0.25, 0.95, 0.9, 0.25, 0.5});
    // (0.75, 0.25): tx 0.5, ty 0.25 -> A, B, C triangle; (0.95, 0.9): tx 0.9, ty 0.9 -> D side.
    expectPoints(got, {15, 2.5, 19, 12.2, 5, 5}, 1e-3);
}

TEST_F(DeformerTest, ChainsCarryPointsToTheCanvas) {
    // rotation -> warp -> mesh: the warp's grid is in the rotation's local units.
    expectPoints(mapped({rotation("R", nullptr, R"({"origin": [100, 50], "rotation": 90})"),
                         warp("W", "R", 1, 1, {0, 0, 10, 0, 0, 10, 10, 10})},
                        "W", {0.25, 0.5, 0, 0, 1, 1}),
                 {95, 52.5, 100, 50, 90, 60});
    // warp -> rotation -> mesh: the warp turns its square by 90°, so the rotation (measured
    // with a small step on the warp) turns by 90° too, around the warp's image of its origin.
    std::vector<double> turned = {0, 0, 0, 100, -100, 0, -100, 100};
    expectPoints(mapped({warp("W", nullptr, 1, 1, turned),
                         rotation("R", "W", R"({"origin": [0.5, 0.5], "rotation": 0})")},
                        "R", {1, 0, 0, 1, 0, 0}),
                 {-50, 51, -51, 50, -50, 50});
    // rotation -> rotation: frames compose, scales multiply.
    expectPoints(
        mapped({rotation("A", nullptr, R"({"origin": [10, 0], "scale": [2, 2], "rotation": 90})"),
                rotation("B", "A", R"({"origin": [1, 0], "scale": [3, 3], "rotation": 0})")},
               "B", {1, 0, 0, 0, 0, 1}),
        {10, 8, 10, 2, 4, 2});
}

TEST_F(DeformerTest, ScalesAndOpacitiesAccumulateDownTheChain) {
    APuppetModel* m = load(modelJson(
        "", {partJson("P",
                      {rotation("A", nullptr, R"({"origin": [0, 0], "scale": [2, 1]})",
                                R"(, "opacities": [0.5])"),
                       warp("W", "A", 1, 1, {0, 0, 1, 0, 0, 1, 1, 1}, R"(, "opacities": [0.8])"),
                       rotation("B", "W", R"({"origin": [0.5, 0.5], "scale": [3, 1]})",
                                R"(, "opacities": [0.5])")},
                      {probe("B", {0, 0, 1, 0, 0, 1})})}));
    m->update();
    ModelContext& ctx = *m->getModelContext();
    struct Want {
        float scale, opacity;
    } want[] = {{2, 0.5f}, {2, 0.4f}, {6, 0.2f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(ctx.getBaseContext(i)->canvasScale, want[i].scale) << i;
        EXPECT_FLOAT_EQ(ctx.getBaseContext(i)->combinedOpacity, want[i].opacity) << i;
    }
    EXPECT_FLOAT_EQ(meshContext(m, "PROBE")->baseOpacity, 0.2f);
}

}  // namespace
}  // namespace puppet::test

namespace puppet::test {
namespace {

// A mesh larger than one stretch of the blend-and-map pass: every point blended and mapped.
TEST_F(DeformerTest, LargeMeshesAreBlendedAndMappedThroughout) {
    const int n = 300;
    std::vector<double> low, high;
    for (int i = 0; i < n; ++i) {
        low.insert(low.end(), {double(i), 0});
        high.insert(high.end(), {double(i), 2.0 * i});
    }
    APuppetModel* m = load(modelJson(
        param("X", 0, 1),
        {partJson("P", {rotation("R", nullptr, R"({"origin": [100, 50], "rotation": 90})")},
                  {meshJson("BIG", "R", "[" + pivot("X", {0, 1}) + "]", {low, high})})}));
    m->setParamFloat("X", 0.5f);
    m->update();
    std::vector<float> got = points(m, "BIG");
    ASSERT_EQ(got.size(), size_t(2 * n));
    for (int i = 0; i < n; ++i) {
        // blended (i, i), turned by 90° around (100, 50)
        ASSERT_NEAR(got[size_t(2 * i)], 100 - i, 1e-3) << i;
        ASSERT_NEAR(got[size_t(2 * i + 1)], 50 + i, 1e-3) << i;
    }
}

// Warp mapping four points at a time must agree with the rule point by point, also where one
// point of a group lies outside the grid.
TEST_F(DeformerTest, LargeMeshesOnWarpsFollowTheCellRule) {
    // 2×1 cells, the right cell's top-right point raised.
    std::vector<double> grid = {0, 0, 10, 0, 20, 0, 0, 10, 10, 10, 20, 14};
    auto expected = [&](double u, double v) {
        double fx = u * 2, fy = v;
        int ix = int(fx), iy = int(fy);
        double tx = fx - ix, ty = fy - iy;
        auto at = [&](int x, int y, int k) { return grid[size_t(2 * (x + y * 3) + k)]; };
        std::vector<double> out(2);
        for (int k = 0; k < 2; ++k) {
            out[size_t(k)] = tx + ty < 1
                                 ? (1 - tx - ty) * at(ix, iy, k) + tx * at(ix + 1, iy, k) +
                                       ty * at(ix, iy + 1, k)
                                 : (tx + ty - 1) * at(ix + 1, iy + 1, k) +
                                       (1 - tx) * at(ix, iy + 1, k) + (1 - ty) * at(ix + 1, iy, k);
        }
        return out;
    };
    std::vector<double> pts;
    for (int i = 0; i < 101; ++i) pts.insert(pts.end(), {(i % 97) / 97.0, (i % 13) / 13.5});
    pts[2 * 50] = 1.5;  // one point of a group in the band: (1.5, v) is 15 + 5·(v-dependent)
    std::vector<float> got = mapped({warp("W", nullptr, 2, 1, grid)}, "W", pts);
    for (int i = 0; i < 101; ++i) {
        if (i == 50) continue;
        std::vector<double> want = expected(pts[size_t(2 * i)], pts[size_t(2 * i + 1)]);
        ASSERT_NEAR(got[size_t(2 * i)], want[0], 1e-4) << i;
        ASSERT_NEAR(got[size_t(2 * i + 1)], want[1], 1e-4) << i;
    }
    // The band point is written too, beyond the grid's right border.
    EXPECT_GT(got[2 * 50], 20.0f);
}

}  // namespace
}  // namespace puppet::test
