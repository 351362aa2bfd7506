// Drawing inside the engine's frame: the character's pixels, the GL state the engine finds
// after her draw, and her return after a GL context loss.
#include <GLES2/gl2.h>

#include <filesystem>

#include "CharaFixture.h"
#include "engine/core/Sprite.h"
#include "engine/image/Image.h"

namespace chara_test {
namespace {

// Adds whole-frame pixel reading to the fixture. The index arithmetic takes one pixel per design
// point, so tests using it must start the stage at the default 640 x 1136.
class CharaDrawTest : public CharaTest {
  protected:
    // The colour channels are means on the 0 to 255 scale; background runs from 0 to 1.
    struct Mean {
        double rgb[3] = {0, 0, 0};
        double background = 0;  // share of background pixels
    };
    // Mean colour of the last frame inside the box.
    Mean meanColour(const Box& box) {
        const auto px = context->readPixels();
        Mean m;
        int n = 0;
        // Rows count down from the top while the box has Y up, so the top edge gives the first
        // row: top 900 and bottom 800 cover rows 236 to 335. The box must lie inside the frame and
        // cover at least one pixel, or the means divide by zero.
        for (int y = static_cast<int>(kDesignH - box.top); y < kDesignH - box.bottom; ++y) {
            for (int x = static_cast<int>(box.left); x < box.right; ++x) {
                const size_t i = (static_cast<size_t>(y) * 640 + x) * 4;
                for (int c = 0; c < 3; ++c) m.rgb[c] += px[i + c];
                // Only an exact match counts as background; a pixel where she is blended with it
                // does not.
                if (px[i] == kBackground.r && px[i + 1] == kBackground.g &&
                    px[i + 2] == kBackground.b)
                    m.background += 1;
                ++n;
            }
        }
        for (double& v : m.rgb) v /= n;
        m.background /= n;
        return m;
    }

    // The picture is for looking at; no test compares it. An existing one of the same name is
    // replaced.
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
    // One differing channel is enough: this shows that something covers the background at her
    // head, not that it has the right colours.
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
    // Whether vertex attribute arrays 0 to 3 are enabled; higher ones are not recorded.
    GLint attribs[4];

    static GlState read() {
        GlState s{};
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.elementBuffer);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        // A texture binding query answers for the active unit, so each unit is selected in turn.
        // The active unit was saved just before and is put back below; otherwise taking the
        // snapshot would itself change the state being compared.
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

// Uses EXPECT throughout, so one run lists every value that differs instead of stopping at the
// first.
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
    // With no view in the scene, this call brings her into being. It comes before the state is set
    // up, so GL work done while she loads cannot disturb the snapshot.
    manager();
    // A state unlike what the model sets: another framebuffer, odd viewport and scissor, a
    // clear colour, separate blend factors and equation, textures on both units, buffers.
    GLuint fbo = 0, target = 0, textures[2] = {}, buffers[2] = {};
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    // Null data reserves the storage without filling it, which is enough for a framebuffer
    // attachment.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 640, 1136, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glGenTextures(2, textures);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // Unit 1 stays active, so drawing code that selects unit 0 and leaves it selected is caught.
    glActiveTexture(GL_TEXTURE1);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    // The viewport and scissor share no number, so a restore that mixes up the two boxes or their
    // fields shows.
    glViewport(3, 5, 600, 1000);
    glEnable(GL_SCISSOR_TEST);
    glScissor(7, 11, 500, 900);
    glClearColor(0.25f, 0.5f, 0.75f, 0.125f);
    glEnable(GL_BLEND);
    // All four factors differ, and so do the two equations below: a restore through the
    // non-separate calls, which set colour and alpha alike, would fail.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_DST_ALPHA);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT);
    glEnableVertexAttribArray(3);
    const GlState before = GlState::read();

    // Called directly rather than through drawFrame, so nothing of the engine's runs between the
    // snapshots. Repeating it also covers updates after the first, when one-time setup is over.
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
    // Each call tears down the old stage and starts a new one with the same seed and frame count.
    // The pixels are returned as a copy because the next start destroys the context they came
    // from.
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
    // This is the second run's scene, the only one still alive. Its sprite was added last and with
    // the highest z, hence back().
    const stage::Rect box = director->getRunningScene()->getChildren().back()->getBoundingBox();
    // Only where the sprite is opaque: elsewhere she shows through, as she should.
    const stage::image::Image image =
        stage::image::loadPng(std::string(KIRARU_ASSET_DIR) + "/img/04_mokotiman_0.png");
    // An empty picture would leave the loops below with nothing to compare.
    ASSERT_FALSE(image.empty());
    // The picture's first row lies at the box's top edge: minX 220 and maxY 750 give column 220,
    // row 1136 - 750 = 386. From there one picture pixel is matched to one frame pixel, so the
    // sprite must stay unscaled.
    const int left = static_cast<int>(box.minX());
    const int top = static_cast<int>(kDesignH - box.maxY());
    int compared = 0, differing = 0;
    for (int sy = 0; sy < image.height; ++sy) {
        for (int sx = 0; sx < image.width; ++sx) {
            if (image.pixels[(static_cast<size_t>(sy) * image.width + sx) * 4 + 3] != 255) continue;
            const size_t i = (static_cast<size_t>(top + sy) * 640 + (left + sx)) * 4;
            ++compared;
            for (int c = 0; c < 3; ++c) {
                // One step of rounding per channel is allowed. The break counts a pixel once,
                // however many channels differ.
                if (std::abs(alone[i + c] - after[i + c]) > 1) {
                    ++differing;
                    break;
                }
            }
        }
    }
    // Guards against passing on an empty comparison, for example if the picture had hardly any
    // opaque pixels.
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(differing, 0);
}

// After a context loss the app's listener calls reinit: she is drawn again with her textures,
// and the sprites the engine rebuilt stay as they were.
TEST_F(CharaDrawTest, ComesBackWithHerTexturesAfterTheContextIsRecreated) {
    start();
    auto sprite = stage::Sprite::create("img/04_mokotiman_0.png");
    sprite->setPosition(100, 150);
    director->getRunningScene()->addChild(std::move(sprite), 10);
    // The handler runs within recreateRenderer(), so the model can be checked right after that
    // call, before another frame is drawn.
    auto* listener = director->getEventDispatcher().addCustomEventListener(
        stage::Director::kEventRendererRecreated,
        [](stage::EventCustom*) { CharaManager::getInstance()->reinit(); }, -1);
    seconds(0.5);
    // Taken once and used for both means, so they cover the same part of the screen even if her
    // head has moved meanwhile.
    const Box head = hitBox("D_HIT_HEAD");
    const stage::Vec2 bun{100, 150};
    const stage::Color4B bunBefore = pixelAt(bun);
    const Mean faceBefore = meanColour(head);

    ASSERT_TRUE(director->recreateRenderer());
    // model() dereferences this pointer, so a failed reload has to stop the test here.
    ASSERT_TRUE(manager().getModel());
    EXPECT_EQ(model().getTextureCount(), 1);
    seconds(0.5);
    saveShot("chara_recreated.png");
    // Her face as before (she may have moved a little), not the background nor a black,
    // untextured mesh.
    const Mean faceAfter = meanColour(head);
    EXPECT_LT(faceBefore.background, 0.05);
    EXPECT_LT(faceAfter.background, 0.05);
    // A mean of 200 may come back as 188 to 212; a black mesh would fall far below that. The
    // background shares above rule out a face that is simply missing.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(faceAfter.rgb[c], faceBefore.rgb[c], 12) << c;
    const stage::Color4B bunAfter = pixelAt(bun);
    EXPECT_EQ(bunAfter.r, bunBefore.r);
    EXPECT_EQ(bunAfter.g, bunBefore.g);
    EXPECT_EQ(bunAfter.b, bunBefore.b);
    director->getEventDispatcher().removeEventListener(listener);
}

// Textures made after her first draw take the names after her mask buffer's. Rebuilt after a
// context loss they reuse the old names, so her reinit must not delete by the names of the
// lost context: the sprites keep their pictures.
TEST_F(CharaDrawTest, HerReinitLeavesTheEnginesRebuiltTexturesAlone) {
    start();
    auto* listener = director->getEventDispatcher().addCustomEventListener(
        stage::Director::kEventRendererRecreated,
        [](stage::EventCustom*) { CharaManager::getInstance()->reinit(); }, -1);
    // These frames must come before the sprites are created: her first draw then claims its
    // texture names first, which is the order this test depends on.
    frames(2);
    const char* images[] = {"img/04_mokotiman_0.png", "img/04_mokotiman_1.png",
                            "img/04_mokotiman_2.png", "img/04_mokotiman_3.png",
                            "img/04_mokotiman_4.png", "img/04_mokotiman_5.png"};
    std::vector<stage::Vec2> places;
    for (int i = 0; i < 6; ++i) {
        auto sprite = stage::Sprite::create(images[i]);
        // Six places 100 points apart, x = 70 to 570, each showing a different picture, so a
        // texture swapped between sprites is noticed as well as a lost one.
        places.push_back({70.0f + 100 * i, 60});
        sprite->setPosition(places.back());
        director->getRunningScene()->addChild(std::move(sprite), 10);
    }
    frames(2);
    std::vector<stage::Color4B> before;
    for (const auto& p : places) before.push_back(pixelAt(p));

    ASSERT_TRUE(director->recreateRenderer());
    frames(2);
    for (size_t i = 0; i < places.size(); ++i) {
        const stage::Color4B now = pixelAt(places[i]);
        // No tolerance here: the sprites do not move and lie above her, so their pixels should
        // repeat exactly.
        EXPECT_EQ(now.r, before[i].r) << images[i];
        EXPECT_EQ(now.g, before[i].g) << images[i];
        EXPECT_EQ(now.b, before[i].b) << images[i];
    }
    director->getEventDispatcher().removeEventListener(listener);
}

}  // namespace
}  // namespace chara_test
