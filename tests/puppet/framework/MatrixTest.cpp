/*
 * Checks the matrix arithmetic that maps canvas and touch coordinates to the screen. The first
 * group covers multiplication, appending and inversion on general matrices; the second covers how
 * a model matrix fits a canvas of a given size and is then moved or resized by a layout map.
 * Matrices are column-major, with the scales at elements 0 and 5 and the translation at 12 and 13.
 * No runtime is started, since these classes work on plain floats.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "puppet/framework/Matrix44.h"
#include "puppet/framework/ModelMatrix.h"
#include "puppet/framework/ViewMatrix.h"

namespace puppet::framework {
namespace {

// Values are listed column by column. The matrix receives a bare pointer without a length, so a
// list must hold 16 values or the read runs past the vector.
Matrix44 fromValues(std::initializer_list<float> values) {
    std::vector<float> v(values);
    Matrix44 m;
    m.setMatrix(v.data());
    return m;
}

TEST(Matrix44Test, MulIsColumnMajorAndMayWriteIntoEitherOperand) {
    Matrix44 a = fromValues({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Matrix44 b = fromValues({2, 0, 1, 0, 0, 3, 0, 1, 1, 0, 2, 0, 4, 5, 0, 1});
    float expected[16];
    Matrix44::mul(a.getArray(), b.getArray(), expected);
    // Element (row 1, column 0) = Σk a[1 + 4k]·b[k]: 2·2 + 6·0 + 10·1 + 14·0.
    EXPECT_FLOAT_EQ(expected[1], 14);
    // (row 0, column 3) = 1·4 + 5·5 + 9·0 + 13·1.
    EXPECT_FLOAT_EQ(expected[12], 42);

    // The output may be the left operand, the right one or both. A product written straight into
    // its target would overwrite elements that later sums still read, so each aliased result is
    // compared with one written to a separate array.
    Matrix44 intoA = a;
    Matrix44::mul(intoA.getArray(), b.getArray(), intoA.getArray());
    Matrix44 intoB = b;
    Matrix44::mul(a.getArray(), intoB.getArray(), intoB.getArray());
    Matrix44 square = a;
    Matrix44::mul(square.getArray(), square.getArray(), square.getArray());
    float squared[16];
    Matrix44::mul(a.getArray(), a.getArray(), squared);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(intoA.getArray()[i], expected[i]) << i;
        EXPECT_FLOAT_EQ(intoB.getArray()[i], expected[i]) << i;
        EXPECT_FLOAT_EQ(square.getArray()[i], squared[i]) << i;
    }
}

TEST(Matrix44Test, AppendAppliesTheAppendedMatrixAfterThisOne) {
    Matrix44 projection;
    projection.scale(1, 0.5f);
    ViewMatrix view;
    view.translate(0.2f, 0);
    // A point at 1 keeps its x under the scale of 1 and is then shifted to 1.2, while its y is
    // halved to 0.5.
    projection.append(&view);
    EXPECT_FLOAT_EQ(projection.transformX(1), 1.2f);
    EXPECT_FLOAT_EQ(projection.transformY(1), 0.5f);
}

TEST(Matrix44Test, DeviceToScreenChainAndItsInverse) {
    // A 720 × 1280 window, touch points in pixels with Y down.
    const float W = 720, H = 1280;
    Matrix44 deviceToScreen;
    // The centre moves to the origin while units are still pixels, then the scale applies. Pixel x
    // = 0 gives (0 - 360) · 2 / 720 = -1, and y = 0 gives -640 · -2 / 720 = 1.7778. Both axes
    // divide by the width, so pixels stay square, and the minus sign turns Y upward.
    deviceToScreen.multTranslate(-W * 0.5f, -H * 0.5f);
    deviceToScreen.multScale(2 / W, -2 / W);
    EXPECT_FLOAT_EQ(deviceToScreen.transformX(360), 0);
    EXPECT_FLOAT_EQ(deviceToScreen.transformY(640), 0);
    EXPECT_FLOAT_EQ(deviceToScreen.transformX(0), -1);
    EXPECT_FLOAT_EQ(deviceToScreen.transformY(0), 1.7777778f);
    // The inverse removes the translation first and then divides by the scale: (-1 - -1) / (2 /
    // 720) = 0.
    EXPECT_FLOAT_EQ(deviceToScreen.invertTransformX(-1), 0);
    EXPECT_FLOAT_EQ(deviceToScreen.invertTransformY(1.7777778f), 0);

    // translate / scale store, they do not multiply.
    deviceToScreen.translate(3, 4);
    // The stored translation is not rescaled, so x = 1 maps to 1 · 5 + 3 = 8; a multiplying scale
    // would have turned the 3 into 15.
    deviceToScreen.scale(5, 6);
    EXPECT_FLOAT_EQ(deviceToScreen.transformX(1), 8);
    EXPECT_FLOAT_EQ(deviceToScreen.transformY(1), 10);
    deviceToScreen.identity();
    EXPECT_FLOAT_EQ(deviceToScreen.transformX(7), 7);
}

TEST(ModelMatrixTest, ConstructionFitsTheCanvasAndCentresIt) {
    // Not wider than high: 2 units wide.
    ModelMatrix tall(1280, 1600);
    // The scale is 2 / 1280. The canvas is then 1600 · 0.0015625 = 2.5 units high, so its top edge
    // sits at 1.25.
    EXPECT_FLOAT_EQ(tall.getScaleX(), 0.0015625f);
    EXPECT_FLOAT_EQ(tall.getScaleY(), -0.0015625f);
    EXPECT_FLOAT_EQ(tall.getTranslateX(), -1);
    EXPECT_FLOAT_EQ(tall.getTranslateY(), 1.25f);
    EXPECT_FLOAT_EQ(tall.transformX(640), 0);
    EXPECT_FLOAT_EQ(tall.transformY(800), 0);
    // Wider than high: height / width high.
    ModelMatrix wide(800, 400);
    // The height becomes 400 / 800 = 0.5 units, so the scale is 0.5 / 400 and the width 1 unit.
    // The left edge is then at -0.5 and the top edge at 0.25.
    EXPECT_FLOAT_EQ(wide.getScaleX(), 0.00125f);
    EXPECT_FLOAT_EQ(wide.getScaleY(), -0.00125f);
    EXPECT_FLOAT_EQ(wide.getTranslateX(), -0.5f);
    EXPECT_FLOAT_EQ(wide.getTranslateY(), 0.25f);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct LayoutCase {
    const char* name;
    std::map<std::string, float> layout;
    float scale, x, y;  // m[0], m[12], m[13] after the layout
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// A 400 × 400 canvas starts 2 units wide (scale 0.005) with its left edge at −1 and its top
// edge at 1.
TEST_P(LayoutTest, SizesFirstThenPositionsInKeyOrder) {
    const LayoutCase& c = GetParam();
    ModelMatrix m(400, 400);
    m.setupLayout(c.layout);
    EXPECT_FLOAT_EQ(m.getScaleX(), c.scale);
    EXPECT_FLOAT_EQ(m.getScaleY(), -c.scale);
    EXPECT_FLOAT_EQ(m.getTranslateX(), c.x);
    EXPECT_FLOAT_EQ(m.getTranslateY(), c.y);
}

// Sizes divide by the canvas: width 3 gives 3 / 400 = 0.0075, and width is applied after height.
// Positions use the resulting size, here 2 units: center_x 0.2 puts the left edge at 0.2 - 1 =
// -0.8, right 1.5 at 1.5 - 2 = -0.5, and bottom -0.8 puts the top edge at -0.8 + 2 = 1.2. The map
// sorts its keys, so among position keys of one axis the last in alphabetical order wins, such as
// x over left.
INSTANTIATE_TEST_SUITE_P(
    Keys, LayoutTest,
    ::testing::Values(
        LayoutCase{"none", {}, 0.005f, -1, 1},
        LayoutCase{"unknown_keys", {{"depth", 3}, {"X", 9}}, 0.005f, -1, 1},
        LayoutCase{"width", {{"width", 3}}, 0.0075f, -1, 1},
        LayoutCase{"height", {{"height", 1}}, 0.0025f, -1, 1},
        LayoutCase{"width_wins_over_height", {{"width", 3}, {"height", 1}}, 0.0075f, -1, 1},
        LayoutCase{"x", {{"x", 0.5f}}, 0.005f, 0.5f, 1},
        LayoutCase{"left", {{"left", -1.5f}}, 0.005f, -1.5f, 1},
        LayoutCase{"x_overrides_left", {{"left", -1}, {"x", 0.5f}}, 0.005f, 0.5f, 1},
        LayoutCase{"center_x", {{"center_x", 0.2f}}, 0.005f, -0.8f, 1},
        LayoutCase{"right", {{"right", 1.5f}}, 0.005f, -0.5f, 1},
        LayoutCase{"left_after_center_x", {{"center_x", 0}, {"left", -1.5f}}, 0.005f, -1.5f, 1},
        LayoutCase{"right_after_left", {{"left", 0}, {"right", 1.5f}}, 0.005f, -0.5f, 1},
        LayoutCase{"y", {{"y", 0.3f}}, 0.005f, -1, 0.3f},
        LayoutCase{"top", {{"top", 0.8f}}, 0.005f, -1, 0.8f},
        LayoutCase{"center_y", {{"center_y", 0.1f}}, 0.005f, -1, 1.1f},
        LayoutCase{"bottom", {{"bottom", -0.8f}}, 0.005f, -1, 1.2f},
        LayoutCase{"y_overrides_top_and_bottom",
                   {{"top", 0.8f}, {"bottom", -1}, {"y", 0.3f}},
                   0.005f,
                   -1,
                   0.3f},
        LayoutCase{"top_after_center_y", {{"center_y", 0}, {"top", 0.8f}}, 0.005f, -1, 0.8f},
        // "center_x" sorts before "width" but is placed with the final width.
        LayoutCase{"position_uses_final_size",
                   {{"center_x", 0}, {"center_y", 0}, {"width", 1}},
                   0.0025f,
                   -0.5f,
                   0.5f}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace puppet::framework
