// Pixels of drawn meshes against pictures worked out here from the blend equations: placement
// and texturing, opacity and premultiplied alpha, the three blend modes, culling, draw order.

#include "DrawTestSupport.h"

namespace puppet::test {
namespace {

// The four texels differ so that a mirrored or turned quad cannot pass. The mesh's texture
// coordinates run 0 to 1 from left to right and from top to bottom, so the first row of bytes
// (red, green) has to show in the upper half and the second (blue, white) in the lower.
TEST_F(DrawTest, TexturedQuadLandsOnItsRectangleWithItsTexels) {
    // A 2 × 2 texture: each quarter of the quad shows one texel.
    GLuint tex = makeTexture(2, 2,
                             {255, 0, 0, 255, 0, 255, 0, 255,  //
                              0, 0, 255, 255, 255, 255, 255, 255});
    Mesh quad{"QUAD", 16, 8, 48, 40};
    PuppetModelOpenGL* m = load(modelText({quad}));
    ASSERT_NE(m, nullptr);
    m->setTexture(0, tex);

    Picture want;
    want.paint([&](float x, float y, Rgba below) -> Rgba {
        if (!inside(quad, x, y)) return below;
        // The quad spans x 16 to 48 and y 8 to 40, so its middle is (32, 24). Pixel centres lie on
        // half units (31.5, 32.5), so none falls on the border between two texels and nearest
        // filtering has no tie to break.
        bool right = x >= 32, bottom = y >= 24;
        if (!bottom) return right ? Rgba{0, 1, 0, 1} : Rgba{1, 0, 0, 1};
        return right ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 1, 1};
    });
    expectPicture(render(m), want);
}

// Opacity and alpha are checked at the level of the framebuffer, which holds premultiplied colour
// in both modes: the straight texel (255, 0, 0, 128) and the premultiplied texel (128, 0, 0, 128)
// must give the same 0.502 in red and alpha.
TEST_F(DrawTest, OpacityAndPremultipliedAlpha) {
    struct Case {
        const char* name;
        bool premultiplied;
        uint8_t texel[4];
        double meshOpacity;
        float partOpacity;
        Rgba want;  // on a transparent background
    };
    const Case cases[] = {
        // White at half opacity is (0.5, 0.5, 0.5, 0.5) before blending.
        {"premultiplied white, opacity 0.5",
         true,
         {255, 255, 255, 255},
         0.5,
         1,
         {.5f, .5f, .5f, .5f}},
        {"premultiplied half red texel", true, {128, 0, 0, 128}, 1, 1, {.502f, 0, 0, .502f}},
        {"mesh and part opacity multiply",
         true,
         {255, 255, 255, 255},
         0.5,
         0.5,
         {.25f, .25f, .25f, .25f}},
        {"straight half red texel", false, {255, 0, 0, 128}, 1, 1, {.502f, 0, 0, .502f}},
        {"straight white, opacity 0.5", false, {255, 255, 255, 255}, 0.5, 1, {.5f, .5f, .5f, .5f}},
        {"opacity 0 draws nothing", true, {255, 255, 255, 255}, 0, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh quad{"QUAD", 8, 8, 56, 56};
        quad.opacity = c.meshOpacity;
        PuppetModelOpenGL* m = load(modelText({quad}));
        ASSERT_NE(m, nullptr);
        m->setTexture(0, solidTexture(c.texel[0], c.texel[1], c.texel[2], c.texel[3]));
        m->setPremultipliedAlpha(c.premultiplied);
        // "PART" is the id modelText() gives its single part. Mesh opacity travels inside the
        // model text, part opacity is set on the loaded model, and the two multiply: 0.5 · 0.5 =
        // 0.25 in every channel of a white texel.
        m->setPartsOpacity("PART", c.partOpacity);
        Picture want;
        want.paint(
            [&](float x, float y, Rgba below) { return inside(quad, x, y) ? c.want : below; });
        expectPicture(render(m), want);
    }
}

TEST_F(DrawTest, BlendModesOverAKnownBackground) {
    // These channels are whole bytes (51, 102, 153, 255), so the clear itself adds no rounding
    // error to the comparison. They also differ from one another, which shows up swapped channels.
    const Rgba background{0.2f, 0.4f, 0.6f, 1.0f};
    struct Case {
        const char* name;
        int options;  // composition mode in bits 1-4
        uint8_t texel[4];
        double opacity;
    };
    const Case cases[] = {
        {"normal", 0, {128, 64, 0, 128}, 1},
        {"additive", 1 << 1, {128, 64, 0, 128}, 1},
        {"additive, half opacity", 1 << 1, {255, 128, 64, 255}, 0.5},
        {"multiplicative", 2 << 1, {128, 255, 64, 255}, 1},
        {"multiplicative, half transparent texel", 2 << 1, {64, 128, 0, 128}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh quad{"QUAD", 8, 8, 56, 56};
        quad.options = c.options;
        quad.opacity = c.opacity;
        PuppetModelOpenGL* m = load(modelText({quad}));
        ASSERT_NE(m, nullptr);
        // The texels are premultiplied, no colour above its alpha, and setPremultipliedAlpha() is
        // not called: the case relies on a loaded model starting in premultiplied mode.
        m->setTexture(0, solidTexture(c.texel[0], c.texel[1], c.texel[2], c.texel[3]));
        // The shader's output: premultiplied texel times the opacity in every channel.
        float o = float(c.opacity);
        Rgba s{c.texel[0] / 255.0f * o, c.texel[1] / 255.0f * o, c.texel[2] / 255.0f * o,
               c.texel[3] / 255.0f * o};
        // Undoes the shift in `options`: 2 << 1 is 4, which gives mode 2 again. The mask drops the
        // culling bit, as 0x20 >> 1 is 0x10.
        int mode = (c.options >> 1) & 0xF;
        Rgba blended;
        // Example: half opacity turns the texel (255, 128, 64, 255) into s = (0.5, 0.251, 0.125,
        // 0.5), and the sum with the background is (0.7, 0.651, 0.725) with alpha still 1.
        if (mode == 1) {  // ONE, ONE for colour; the destination alpha stays
            blended = {s.r + background.r, s.g + background.g, s.b + background.b, background.a};
        } else if (mode == 2) {  // DST_COLOR, ONE_MINUS_SRC_ALPHA; the destination alpha stays
            // Example: the texel (64, 128, 0, 128) gives s.r = 0.251 and s.a = 0.502, so red
            // becomes 0.251 · 0.2 + 0.2 · 0.498 = 0.15. With s all zero the background would come
            // through unchanged.
            auto mul = [&](float sc, float dc) { return sc * dc + dc * (1 - s.a); };
            blended = {mul(s.r, background.r), mul(s.g, background.g), mul(s.b, background.b),
                       background.a};
        } else {
            blended = over(s, background);
        }
        // Starts from the same colour render() clears to, so the pixels around the quad are
        // checked as untouched too.
        Picture want(background);
        want.paint(
            [&](float x, float y, Rgba below) { return inside(quad, x, y) ? blended : below; });
        expectPicture(render(m, background), want, 3);
    }
}

// `reversed` only swaps the order of the indices. Positions and texture coordinates stay the same,
// so a visible quad covers the same rectangle in either winding and one expected picture serves
// all the cases.
TEST_F(DrawTest, BackFacesAreCulledUnlessTheMeshTurnsCullingOff) {
    struct Case {
        bool reversed;
        int options;
        bool visible;
    };
    const Case cases[] = {
        {false, 0, true},
        {true, 0, false},    // back-facing, culled
        {true, 0x20, true},  // back-facing, culling off
        {false, 0x20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "reversed " << c.reversed << " options " << c.options);
        Mesh quad{"QUAD", 8, 8, 40, 56};
        quad.reversed = c.reversed;
        quad.options = c.options;
        PuppetModelOpenGL* m = load(modelText({quad}));
        ASSERT_NE(m, nullptr);
        m->setTexture(0, solidTexture(0, 255, 0, 255));
        Picture want;
        want.paint([&](float x, float y, Rgba below) {
            return c.visible && inside(quad, x, y) ? Rgba{0, 1, 0, 1} : below;
        });
        expectPicture(render(m), want);
    }
}

TEST_F(DrawTest, StateTheHostChangesBetweenDrawsIsSetAgain) {
    // Meshes skip the GL calls that would set what the mesh before them set; whatever the host
    // does between two draws must not leak into the next one.
    Mesh left{"LEFT", 4, 8, 30, 56}, right{"RIGHT", 34, 8, 60, 56};
    // The two meshes need different textures and culling, so each draw has to switch state between
    // them and again at the start of the next picture.
    right.texture = 1;
    right.options = 0x20;  // culling off for one of them
    PuppetModelOpenGL* m = load(modelText({left, right}));
    ASSERT_NE(m, nullptr);
    m->setTexture(0, solidTexture(255, 0, 0, 255));
    m->setTexture(1, solidTexture(0, 255, 0, 128));
    const std::vector<uint8_t> first = render(m);
    // Compared byte for byte, without a tolerance: state left behind by RIGHT must not change how
    // LEFT is drawn the second time.
    EXPECT_EQ(render(m), first);

    // Neither mesh is blue, so a binding left over from the host would be seen at once.
    GLuint blue = solidTexture(0, 0, 255, 255);
    // Static because GL keeps only the address of a client-side array and reads it when drawing.
    // The zeros would collapse all four vertices into one point, so a mesh drawn with this pointer
    // would vanish.
    static const float elsewhere[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, blue);
    }
    // ZERO, ONE keeps the destination as it is: a mesh that did not set its own blend function
    // would leave no trace.
    glBlendFuncSeparate(GL_ZERO, GL_ONE, GL_ZERO, GL_ONE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (GLuint a = 0; a < 2; ++a) {
        glVertexAttribPointer(a, 2, GL_FLOAT, GL_FALSE, 8, elsewhere);
        glDisableVertexAttribArray(a);
    }
    EXPECT_EQ(render(m), first);
}

TEST_F(DrawTest, LowerDrawOrdersArePaintedFirstAndTiesInModelOrder) {
    struct Case {
        int orderA, orderB;
        bool aOnTop;
    };
    // The quads overlap in the square from 24 to 40, the one place where the order shows. With 500
    // / 500 B wins as the later mesh of the model; with 501 / 500 A is painted last and covers it.
    const Case cases[] = {{500, 500, false}, {501, 500, true}, {499, 500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.orderA << " / " << c.orderB);
        Mesh a{"A", 8, 8, 40, 40};
        Mesh b{"B", 24, 24, 56, 56};
        a.order = c.orderA;
        b.order = c.orderB;
        b.texture = 1;
        PuppetModelOpenGL* m = load(modelText({a, b}));
        ASSERT_NE(m, nullptr);
        m->setTexture(0, solidTexture(255, 0, 0, 255));
        m->setTexture(1, solidTexture(0, 0, 255, 255));
        Rgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
        Picture want;
        // Painter's algorithm: the later one covers the earlier.
        auto paintA = [&](float x, float y, Rgba below) { return inside(a, x, y) ? red : below; };
        auto paintB = [&](float x, float y, Rgba below) { return inside(b, x, y) ? blue : below; };
        if (c.aOnTop) {
            want.paint(paintB);
            want.paint(paintA);
        } else {
            want.paint(paintA);
            want.paint(paintB);
        }
        expectPicture(render(m), want);
    }
}

TEST_F(DrawTest, FramebufferFetchModeAndReloadGiveTheSamePicture) {
    Mesh quad{"QUAD", 8, 8, 40, 40};
    quad.opacity = 0.5;
    PuppetModelOpenGL* m = load(modelText({quad}));
    ASSERT_NE(m, nullptr);
    m->setTexture(0, solidTexture(255, 128, 0, 255));
    std::vector<uint8_t> standard = render(m);
    // A static setting shared by all models, so it has to be switched back below or later tests
    // would draw in this mode as well.
    DrawParam_OpenGLES2::setExtShaderMode(true, true);
    std::vector<uint8_t> fetch = render(m);
    DrawParam_OpenGLES2::setExtShaderMode(false, false);
    DrawParam_OpenGLES2::reloadShader();  // as after the GL context was recreated
    std::vector<uint8_t> reloaded = render(m);
    EXPECT_EQ(fetch, standard);
    EXPECT_EQ(reloaded, standard);
    // Pixel (20, 20) lies inside the quad and the index picks its red byte: 255 · 0.5 = 127.5,
    // rounded to 128. Without this check three equally empty pictures would pass.
    EXPECT_EQ(standard[size_t((20 * SIZE + 20) * 4)], 128);  // 255 at half opacity
}

// The model must still load, and the mesh without a texture must be passed over without disturbing
// the other one. The rectangles meet only at the corner (32, 32), so the area of MISSING has to
// keep the background.
TEST_F(DrawTest, TextureNumberWithoutATextureDrawsNothing) {
    Mesh shown{"SHOWN", 8, 8, 32, 32};
    Mesh missing{"MISSING", 32, 32, 56, 56};
    missing.texture = 5;  // never given a texture
    PuppetModelOpenGL* m = load(modelText({shown, missing}));
    ASSERT_NE(m, nullptr);
    m->setTexture(0, solidTexture(255, 255, 255, 255));
    Picture want;
    want.paint([&](float x, float y, Rgba below) {
        return inside(shown, x, y) ? Rgba{1, 1, 1, 1} : below;
    });
    expectPicture(render(m), want);
}

}  // namespace
}  // namespace puppet::test
