// Drawing inside the engine's frame: the character's pixels, the GL state the engine finds
// after her draw, and her return after a GL context loss.
#include <GLES2/gl2.h>

#include <filesystem>

#include "CharaFixture.h"
#include "engine/core/Sprite.h"
#include "engine/image/Image.h"

namespace chara_test {
namespace {

class CharaDrawTest : public CharaTest {
  protected:
    void saveShot(const std::string& name) {
        const auto px = context->readPixels();
        std::filesystem::create_directories(std::string(KIRARU_BINARY_DIR) + "/test-shots");
        stage::image::savePng(std::string(KIRARU_BINARY_DIR) + "/test-shots/" + name,
                              context->pixelWidth(), context->pixelHeight(), px, false);
    }
};

TEST_F(CharaDrawTest, DrawsHerOverTheBackground) {
    start();
    seconds(1);
    saveShot("chara_home.png");
    const Box head = hitBox("D_HIT_HEAD");
    const stage::Color4B c = pixelAt(head.center());
    EXPECT_FALSE(c.r == kBackground.r && c.g == kBackground.g && c.b == kBackground.b);
}

// Everything the engine's drawing relies on, read back from GL.
struct GlState {
    GLint program, arrayBuffer, elementBuffer, framebuffer, activeTexture, texture0, texture1;
    GLint viewport[4], scissorBox[4];
    GLfloat clearColor[4];
    GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
    GLboolean blend, scissor, depth, stencil, cull;
    GLboolean colorMask[4];
    GLint attribs[4];

    static GlState read() {
        GlState s{};
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.elementBuffer);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture0);
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture1);
        glActiveTexture(static_cast<GLenum>(s.activeTexture));
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
        glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEqRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEqAlpha);
        s.blend = glIsEnabled(GL_BLEND);
        s.scissor = glIsEnabled(GL_SCISSOR_TEST);
        s.depth = glIsEnabled(GL_DEPTH_TEST);
        s.stencil = glIsEnabled(GL_STENCIL_TEST);
        s.cull = glIsEnabled(GL_CULL_FACE);
        glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
        for (GLuint i = 0; i < 4; ++i)
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &s.attribs[i]);
        return s;
    }
};

void expectSame(const GlState& a, const GlState& b) {
    EXPECT_EQ(a.program, b.program);
    EXPECT_EQ(a.arrayBuffer, b.arrayBuffer);
    EXPECT_EQ(a.elementBuffer, b.elementBuffer);
    EXPECT_EQ(a.framebuffer, b.framebuffer);
    EXPECT_EQ(a.activeTexture, b.activeTexture);
    EXPECT_EQ(a.texture0, b.texture0);
    EXPECT_EQ(a.texture1, b.texture1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.viewport[i], b.viewport[i]) << "viewport " << i;
        EXPECT_EQ(a.scissorBox[i], b.scissorBox[i]) << "scissor box " << i;
        EXPECT_EQ(a.clearColor[i], b.clearColor[i]) << "clear colour " << i;
        EXPECT_EQ(a.colorMask[i], b.colorMask[i]) << "colour mask " << i;
        EXPECT_EQ(a.attribs[i], b.attribs[i]) << "attribute array " << i;
    }
    EXPECT_EQ(a.blendSrcRgb, b.blendSrcRgb);
    EXPECT_EQ(a.blendDstRgb, b.blendDstRgb);
    EXPECT_EQ(a.blendSrcAlpha, b.blendSrcAlpha);
    EXPECT_EQ(a.blendDstAlpha, b.blendDstAlpha);
    EXPECT_EQ(a.blendEqRgb, b.blendEqRgb);
    EXPECT_EQ(a.blendEqAlpha, b.blendEqAlpha);
    EXPECT_EQ(a.blend, b.blend);
    EXPECT_EQ(a.scissor, b.scissor);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.stencil, b.stencil);
    EXPECT_EQ(a.cull, b.cull);
}

TEST_F(CharaDrawTest, LeavesEveryPieceOfGlStateAsItFoundIt) {
    start(640, 1136, ViewKind::None);
    frames(1);
    manager();
    // A state unlike what the model sets: another framebuffer, odd viewport and scissor, a
    // clear colour, separate blend factors and equation, textures on both units, buffers.
    GLuint fbo = 0, target = 0, textures[2] = {}, buffers[2] = {};
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 640, 1136, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glGenTextures(2, textures);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glActiveTexture(GL_TEXTURE1);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glViewport(3, 5, 600, 1000);
    glEnable(GL_SCISSOR_TEST);
    glScissor(7, 11, 500, 900);
    glClearColor(0.25f, 0.5f, 0.75f, 0.125f);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_DST_ALPHA);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT);
    glEnableVertexAttribArray(3);
    const GlState before = GlState::read();

    for (int i = 0; i < 3; ++i) manager().onUpdate();
    expectSame(before, GlState::read());

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &target);
    glDeleteTextures(2, textures);
    glDeleteBuffers(2, buffers);
}

// A sprite drawn after her in the same frame looks as it does without her.
TEST_F(CharaDrawTest, ASpriteDrawnNextIsUnchanged) {
    auto drawSprite = [&](bool withCharacter) {
        start(640, 1136, withCharacter ? ViewKind::Home : ViewKind::None);
        auto sprite = stage::Sprite::create("img/04_mokotiman_0.png");
        sprite->setPosition(320, 700);  // over her face
        director->getRunningScene()->addChild(std::move(sprite), 10);
        seconds(0.5);
        const auto px = context->readPixels();
        return px;
    };
    const auto alone = drawSprite(false);
    const auto after = drawSprite(true);
    const stage::Rect box = director->getRunningScene()->getChildren().back()->getBoundingBox();
    // Only where the sprite is opaque: elsewhere she shows through, as she should.
    const stage::image::Image image =
        stage::image::loadPng(std::string(KIRARU_ASSET_DIR) + "/img/04_mokotiman_0.png");
    ASSERT_FALSE(image.empty());
    const int left = static_cast<int>(box.minX());
    const int top = static_cast<int>(kDesignH - box.maxY());
    int compared = 0, differing = 0;
    for (int sy = 0; sy < image.height; ++sy) {
        for (int sx = 0; sx < image.width; ++sx) {
            if (image.pixels[(static_cast<size_t>(sy) * image.width + sx) * 4 + 3] != 255) continue;
            const size_t i = (static_cast<size_t>(top + sy) * 640 + (left + sx)) * 4;
            ++compared;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(alone[i + c] - after[i + c]) > 1) {
                    ++differing;
                    break;
                }
            }
        }
    }
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace chara_test
