// Clipping masks by pixels: a mesh shows only where its clipping meshes cover, whatever they
// look like themselves; sets share the mask texture's channels and tiles; a model without
// clipping leaves framebuffer and viewport alone.

#include "DrawTestSupport.h"
#include "GlRecorder.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/gl/ClipContext.h"
#include "puppet/core/gl/ClippingManagerOpenGL.h"

namespace puppet::test {
namespace {

class ClipTest : public DrawTest {
  protected:
    // Clipping meshes are given opacity 0: they draw into the mask but not into the picture.
    static Mesh maskMesh(const char* id, float x0, float y0, float x1, float y1) {
        Mesh m{id, x0, y0, x1, y1};
        m.opacity = 0;
        // The tests load a colour into slot 1 that differs from the one in slot 0, so a clipping
        // mesh that reached the picture could be told apart.
        m.texture = 1;
        return m;
    }
};

TEST_F(ClipTest, ClippedMeshShowsOnlyInsideItsClippingMeshes) {
    const Rgba green{0, 1, 0, 1};
    struct Case {
        const char* name;
        std::vector<Mesh> masks;
        std::string clip;
        std::string params;
        bool maskOutside;  // the masks' parameter is set beyond their pivots
    };
    // The range reaches past the pivots of the mesh tied to P, so setting P to 5 is a legal value
    // that still puts the mesh out of its range.
    const std::string param = "{\"id\": \"P\", \"min\": -10, \"max\": 10, \"default\": 0}";
    Mesh m1 = maskMesh("M1", 4, 4, 28, 60);
    Mesh m2 = maskMesh("M2", 36, 20, 60, 44);
    Mesh hidden = maskMesh("M3", 4, 4, 60, 60);
    hidden.pivotParam = "P";
    const Case cases[] = {
        {"one clipping mesh", {m1}, "M1", "", false},
        {"two clipping meshes: their union", {m1, m2}, "M1,M2", "", false},
        {"clipping mesh outside its range: fully hidden", {hidden}, "M3", param, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mesh covers 12 to 52 both ways. M1 leaves x 12 to 28 of it visible over its full
        // height, M2 adds x 36 to 52 for y 20 to 44, and the strip between them stays empty.
        Mesh clipped{"CLIPPED", 12, 12, 52, 52};
        clipped.clip = c.clip;
        std::vector<Mesh> meshes = c.masks;
        meshes.push_back(clipped);
        PuppetModelOpenGL* m = load(modelText(meshes, c.params));
        ASSERT_NE(m, nullptr);
        m->setTexture(0, solidTexture(0, 255, 0, 255));
        m->setTexture(1, solidTexture(255, 0, 0, 255));
        if (c.maskOutside) m->setParamFloat("P", 5);
        Picture want;
        want.paint([&](float x, float y, Rgba below) {
            // When its only clipping mesh is out of range, the clipped mesh disappears; it must
            // not be drawn unclipped.
            if (!inside(clipped, x, y) || c.maskOutside) return below;
            for (const Mesh& mask : c.masks)
                if (inside(mask, x, y)) return green;
            return below;
        });
        expectPicture(render(m), want);
    }
}

TEST_F(ClipTest, FiveClipSetsShareTheChannelsAndEachStaysInItsPlace) {
    // Five bands, each clipped by its own mesh that reaches well beyond the band (left and
    // right), so a mask leaking out of its tile would show in a neighbour's band.
    std::vector<Mesh> meshes;
    std::vector<Mesh> bands, masks;
    for (int i = 0; i < 5; ++i) {
        std::string maskId = "MASK" + std::to_string(i);
        // Mask i covers x 0 to 16 + 8i and y 12i to 12i + 10, and its band starts at x 8. Band 0
        // thus shows x 8 to 16 and band 4 shows x 8 to 48; since each width differs, two swapped
        // masks would change the picture.
        Mesh mask =
            maskMesh(maskId.c_str(), 0, float(12 * i), float(16 + 8 * i), float(12 * i + 10));
        Mesh band{"BAND" + std::to_string(i), 8, float(12 * i + 1), 56, float(12 * i + 9)};
        band.clip = maskId;
        masks.push_back(mask);
        bands.push_back(band);
        meshes.push_back(mask);
        meshes.push_back(band);
    }
    PuppetModelOpenGL* m = load(modelText(meshes));
    ASSERT_NE(m, nullptr);
    m->setTexture(0, solidTexture(255, 255, 255, 255));
    m->setTexture(1, solidTexture(255, 0, 0, 255));

    Picture want;
    // The bands do not overlap, so at most one of them can match a pixel and the order of the loop
    // does not matter.
    want.paint([&](float x, float y, Rgba below) {
        for (int i = 0; i < 5; ++i)
            if (inside(bands[size_t(i)], x, y) && inside(masks[size_t(i)], x, y))
                return Rgba{1, 1, 1, 1};
        return below;
    });
    expectPicture(render(m), want);

    // Red gets two places, its left and right halves; green, blue and alpha one each.
    ClippingManagerOpenGL* clipping = m->getModelContext()->getClippingManager();
    // The loop below indexes the contexts by number, so a wrong count has to stop the test here.
    ASSERT_EQ(clipping->getClipContextCount(), 5);
    // One clip set's place in the mask texture: channels 0 to 3 are red, green, blue and alpha,
    // and the rectangle is given in fractions of the texture. Five sets on four channels leave one
    // over, so channel 0 is split into two halves of width 0.5.
    struct Place {
        int channel;
        float x, y, w, h;
    };
    const Place places[] = {{0, 0, 0, 0.5f, 1},
                            {0, 0.5f, 0, 0.5f, 1},
                            {1, 0, 0, 1, 1},
                            {2, 0, 0, 1, 1},
                            {3, 0, 0, 1, 1}};
    for (int i = 0; i < 5; ++i) {
        const ClipContext& cc = *clipping->getClipContext(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(cc.maskChannel, places[i].channel);
        EXPECT_FLOAT_EQ(cc.layoutBounds.x, places[i].x);
        EXPECT_FLOAT_EQ(cc.layoutBounds.y, places[i].y);
        EXPECT_FLOAT_EQ(cc.layoutBounds.width, places[i].w);
        EXPECT_FLOAT_EQ(cc.layoutBounds.height, places[i].h);
    }
}

// FIRST and SECOND name the same meshes in a different order and can use one mask. THIRD is
// clipped by A alone, and sharing the larger mask would let it show inside B too, so it needs its
// own context.
TEST_F(ClipTest, EqualClipSetsShareOneContextWhateverTheOrder) {
    Mesh a = maskMesh("A", 0, 0, 32, 64);
    Mesh b = maskMesh("B", 32, 0, 64, 64);
    Mesh first{"FIRST", 0, 0, 64, 32};
    first.clip = "A,B";
    Mesh second{"SECOND", 0, 32, 64, 64};
    second.clip = "B,A";
    Mesh third{"THIRD", 0, 0, 64, 64};
    third.clip = "A";
    PuppetModelOpenGL* m = load(modelText({a, b, first, second, third}));
    ASSERT_NE(m, nullptr);
    ClippingManagerOpenGL* clipping = m->getModelContext()->getClippingManager();
    ASSERT_EQ(clipping->getClipContextCount(), 2);
    // Contexts come in the order in which their sets first appear: A with B is used by two meshes,
    // A alone by one.
    EXPECT_EQ(clipping->getClipContext(0)->clippedMeshList->size(), 2);
    EXPECT_EQ(clipping->getClipContext(1)->clippedMeshList->size(), 1);
}

TEST_F(ClipTest, MaskPassBindsAFramebufferOnlyWhenAClippedMeshIsVisible) {
    // The mask pass is expected only if a mesh uses clipping and is also within its parameter
    // range. In the first case MASK exists but no mesh names it, so it counts as an ordinary mesh.
    struct Case {
        const char* name;
        bool clipping;
        double clippedOpacity;  // the clipped mesh is still "in use" at opacity 0
        bool clippedOutside;
        bool maskPass;
    };
    const Case cases[] = {
        {"no clipping meshes", false, 1, false, false},
        {"clipped mesh visible", true, 1, false, true},
        {"clipped mesh outside its range", true, 1, true, false},
    };
    const std::string param = "{\"id\": \"P\", \"min\": -10, \"max\": 10, \"default\": 0}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mask = maskMesh("MASK", 0, 0, 32, 32);
        Mesh body{"BODY", 8, 8, 56, 56};
        if (c.clipping) body.clip = "MASK";
        if (c.clippedOutside) body.pivotParam = "P";
        body.opacity = c.clippedOpacity;
        PuppetModelOpenGL* m = load(modelText({mask, body}, param));
        ASSERT_NE(m, nullptr);
        m->setTexture(0, solidTexture(255, 255, 255, 255));
        m->setTexture(1, solidTexture(255, 0, 0, 255));
        if (c.clippedOutside) m->setParamFloat("P", 5);
        float matrix[16];
        canvasMatrix(matrix);
        m->setMatrix(matrix);
        m->update();
        // This gives the viewport a known value, which is compared again after the draw.
        glViewport(0, 0, SIZE, SIZE);
        // The recorder starts only now, so that calls made while loading, and the glViewport
        // above, are not counted as the model's own.
        GlRecorder gl;
        m->draw();
        EXPECT_EQ(gl.count("glBindFramebuffer") > 0, c.maskPass);
        EXPECT_EQ(gl.count("glViewport") > 0, c.maskPass);
        // The start value of -1 keeps a query that writes nothing from passing as framebuffer 0.
        GLint viewport[4], frameBuffer = -1;
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameBuffer);
        // These checks matter most in the case with a mask pass: draw() has switched both
        // framebuffer and viewport by then and must have put them back for whatever is drawn next.
        EXPECT_EQ(frameBuffer, 0);
        EXPECT_EQ(viewport[2], SIZE);
        EXPECT_EQ(viewport[3], SIZE);
    }
}

}  // namespace
}  // namespace puppet::test
