// The headless context on its own, as tools use it: draw, read back,
// resize, recreate, and two contexts side by side.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "engine/gl/HeadlessContext.h"

namespace stage::gl {
namespace {

// Makes offscreen contexts, draws with plain GL clears and checks the bytes read back, with this
// helper picking one RGBA pixel out of a tightly packed image whose first row is the top. In an
// image 8 wide, pixel (7, 3) starts at byte (3 * 8 + 7) * 4 = 124. GL calls name no context and
// act on the current one, so the tests depend on which context that is.
std::vector<uint8_t> px(const std::vector<uint8_t>& all, int w, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * w + x) * 4;
    return {all[i], all[i + 1], all[i + 2], all[i + 3]};
}

TEST(HeadlessContext, ReadsBackTopRowFirstWithTheRequestedBuffers) {
    std::string error;
    auto ctx = HeadlessContext::create(8, 4, &error);
    ASSERT_TRUE(ctx) << error;
    GLint depth = 0, stencil = 0, alpha = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    EXPECT_EQ(alpha, 8);

    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear respects the scissor box; without it the red clear would cover the blue.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 3, 8, 1);  // GL's top row (y counts up)
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const auto all = ctx->readPixels();
    ASSERT_EQ(all.size(), 8u * 4 * 4);
    EXPECT_EQ(px(all, 8, 0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(px(all, 8, 7, 3), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(HeadlessContext, ResizeKeepsObjectsAndRecreateLosesThem) {
    auto ctx = HeadlessContext::create(4, 4);
    ASSERT_TRUE(ctx);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // A generated name counts as a texture only once it has been bound, so glIsTexture below needs
    // this.
    glBindTexture(GL_TEXTURE_2D, tex);
    ASSERT_TRUE(ctx->resize(16, 10));
    EXPECT_EQ(ctx->pixelWidth(), 16);
    EXPECT_EQ(ctx->readPixels().size(), 16u * 10 * 4);
    EXPECT_TRUE(glIsTexture(tex));
    EXPECT_FALSE(ctx->resize(0, 5));
    ASSERT_TRUE(ctx->recreateContext());
    EXPECT_FALSE(glIsTexture(tex));
    // The size survives both the refused resize and the new context.
    EXPECT_EQ(ctx->readPixels().size(), 16u * 10 * 4);
}

TEST(HeadlessContext, DestroyingOneContextLeavesAnotherCurrent) {
    auto a = HeadlessContext::create(4, 4);
    auto b = HeadlessContext::create(2, 2);
    ASSERT_TRUE(a && b);
    a.reset();
    // Lands in `b`, provided destroying `a` did not take away the current context.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(px(b->readPixels(), 2, 1, 1), (std::vector<uint8_t>{0, 255, 0, 255}));
    std::string error;
    EXPECT_FALSE(HeadlessContext::create(0, 4, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace stage::gl
