// The model facade and the GL plumbing around drawing: texture slots, settings forwarded to
// the draw parameters, load failures, part-group fading, the host state kept around a draw,
// and the failure reports of shaders and GL errors.

#include "DrawTestSupport.h"
#include "puppet/core/facade/PuppetModelAndroidES2.h"
#include "puppet/core/gl/DrawProfileGL.h"
#include "puppet/core/gl/PuppetShaderOpenGLES2.h"
#include "puppet/core/gl/UtOpenGLDebug.h"
#include "puppet/core/type/RtString.h"

namespace puppet::test {
namespace {

using FacadeTest = DrawTest;

// An untouched slot does not count as free: a new table hands out 32, the first number past its
// old end, and grows to make room for it. A slot given back with releaseModelTextureNo() is used
// again before the table grows.
TEST_F(FacadeTest, GenerateModelTextureNoTakesAFreeSlotOrDoublesTheTable) {
    DrawParam_OpenGLES2 dp;
    EXPECT_EQ(dp.getTextureTableSize(), 32);
    EXPECT_EQ(dp.generateModelTextureNo(), 32);  // the table of 32 doubles to 64
    EXPECT_EQ(dp.getTextureTableSize(), 64);

    DrawParam_OpenGLES2 forty;
    // The values from 100 up are plain numbers, not GL textures; nothing is drawn with them.
    // Setting slots 0 to 39 stretches the table from 32 to 40.
    for (int i = 0; i < 40; ++i) forty.setTexture(i, 100 + unsigned(i));
    forty.releaseModelTextureNo(35);
    EXPECT_EQ(forty.generateModelTextureNo(), 35);
    EXPECT_EQ(forty.getTexture(35), DrawParam_OpenGLES2::RESERVED_TEXTURE);
    // Slot 35 was marked as reserved by the call before, so it cannot be handed out twice and the
    // table has to double.
    EXPECT_EQ(forty.generateModelTextureNo(), 40);  // full: 40 slots become 80
    EXPECT_EQ(forty.getTextureTableSize(), 80);
    EXPECT_FALSE(forty.enabledTextureInfo(40));  // reserved, not yet a texture
    forty.setTexture(40, 7);
    EXPECT_TRUE(forty.enabledTextureInfo(40));
}

TEST_F(FacadeTest, SettingsReachTheDrawParameters) {
    DrawParam_OpenGLES2 dp;
    // The arguments are alpha, red, green, blue, each clamped to 0..1: alpha 2 becomes 1 and red
    // -1 becomes 0. setTextureColor() differs in taking red first, after the slot number.
    dp.setBaseColor(2, -1, 0.5f, 1);
    EXPECT_EQ(dp.baseAlpha(), 1);
    EXPECT_EQ(dp.baseRed(), 0);
    EXPECT_EQ(dp.baseGreen(), 0.5f);
    dp.setTextureColor(3, 1, 0, 0, 1);  // no settings for slot 3: nothing changes
    EXPECT_EQ(dp.getTextureInfo(3), nullptr);

    PuppetModelOpenGL* m = load(modelText({Mesh{"QUAD", 0, 0, 8, 8}}));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isPremultipliedAlpha());
    m->setPremultipliedAlpha(false);
    EXPECT_FALSE(m->getDrawParam()->isPremultipliedAlpha());
    // The value is held at 1 or more, so 0 is raised to 1.
    m->setAnisotropy(0);
    EXPECT_EQ(m->getAnisotropy(), 1);
    m->setAnisotropy(4);
    EXPECT_EQ(m->getDrawParam()->getAnisotropy(), 4);
    // The translation sits in elements 12 and 13, as in canvasMatrix(), so element 12 must read 4.
    float matrix[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 4, 5, 0, 1};
    m->setMatrix(matrix);
    EXPECT_EQ(m->getDrawParam()->getMatrix()[12], 4);
    // The texture has to be set before its colour, because a colour for a slot without settings is
    // dropped, as slot 3 showed above.
    m->setTexture(2, 77);
    m->setTextureColor(2, 0.5f, 0.25f, 1, 1);
    EXPECT_EQ(m->getDrawParam()->getTextureInfo(2)->g, 0.25f);

    // An empty model has no canvas.
    PuppetModelOpenGL empty;
    EXPECT_EQ(empty.getCanvasWidth(), 0);
    EXPECT_EQ(empty.getCanvasHeight(), 0);
}

TEST_F(FacadeTest, FailedLoadsGiveNoModelAndTheirCodeOnce) {
    const char notAModel[] = "not a model";
    EXPECT_EQ(PuppetModelOpenGL::loadModel(notAModel, int(sizeof notAModel)), nullptr);
    // Reading the error also clears it, so the code is kept in a variable and the next call must
    // give 0. That also leaves the slot empty for the file error below, which comes from the other
    // facade class.
    unsigned code = Puppet::getError();
    EXPECT_NE(code, 0u);
    EXPECT_EQ(Puppet::getError(), 0u);
    EXPECT_EQ(PuppetModelAndroidES2::loadModel(RtString("/nonexistent/model.moc")), nullptr);
    EXPECT_EQ(Puppet::getError(), Puppet::ERROR_LOAD_FILE);
    EXPECT_TRUE(log.contains("load file failed"));
}

// load() and render() work on PuppetModelOpenGL, so their steps are repeated here by hand: text to
// ModelImpl, to bytes, to model, then clear, update and draw.
TEST_F(FacadeTest, AndroidModelDrawsLikeTheDesktopOne) {
    std::string error;
    ModelImpl* impl = nullptr;
    std::string text = modelText({Mesh{"QUAD", 16, 16, 48, 48}});
    impl = ModelText::fromJson(text.data(), int(text.size()), &error);
    ASSERT_NE(impl, nullptr) << error;
    std::vector<uint8_t> bytes = ModelWriter::write(*impl, 11);
    delete impl;
    // Owned here, as the fixture's list holds only desktop models. The pointer is released when
    // the test body ends, before TearDown() stops the runtime.
    std::unique_ptr<PuppetModelAndroidES2> m(
        PuppetModelAndroidES2::loadModel(bytes.data(), int(bytes.size())));
    ASSERT_NE(m, nullptr);
    m->setTexture(0, solidTexture(255, 255, 255, 255));
    float matrix[16];
    canvasMatrix(matrix);
    m->getDrawParam()->setMatrix(matrix);
    glViewport(0, 0, SIZE, SIZE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    m->update();
    m->draw();
    std::vector<uint8_t> got = context->readPixels();
    // The + 3 selects the alpha byte: pixel (32, 32) is inside the quad and opaque, (4, 4) is
    // outside and still clear.
    EXPECT_EQ(got[size_t((32 * SIZE + 32) * 4 + 3)], 255);
    EXPECT_EQ(got[size_t((4 * SIZE + 4) * 4 + 3)], 0);
}

TEST_F(FacadeTest, PartsOpacityGroupFadesOnePartInAndTheOthersOut) {
    std::string text =
        "{\"canvas\": [64, 64], \"params\": [], \"parts\": [{\"id\": \"A\"}, "
        "{\"id\": \"B\"}, {\"id\": \"C\"}]}";
    PuppetModelOpenGL* m = load(text);
    ASSERT_NE(m, nullptr);
    // No count is passed with the list; the null pointer ends it. Each VISIBLE parameter steers
    // the part named after the colon.
    const char* names[] = {"VISIBLE:A", "VISIBLE:B", "VISIBLE:C", nullptr};

    // At once: each part by its parameter.
    m->setParamFloat("VISIBLE:B", 1);
    m->setupPartsOpacityGroup_alphaImpl(names, 0);
    EXPECT_EQ(m->getPartsOpacity("A"), 0);
    EXPECT_EQ(m->getPartsOpacity("B"), 1);

    // Switch to C: C comes in by 2·0.1; the others fall to 1 − a, held so that the pair is
    // never more than 15 % see-through.
    m->setParamFloat("VISIBLE:B", 0);
    m->setParamFloat("VISIBLE:C", 1);
    m->setupPartsOpacityGroup_alphaImpl(names, 0.1f);
    EXPECT_FLOAT_EQ(m->getPartsOpacity("C"), 0.2f);
    // Falling to 1 − 0.2 = 0.8 would leave 0.8 · 0.2 = 16 % see-through, so B is held at 1 − 0.15
    // / 0.8 = 0.8125. A was already at 0 and is not raised to that value.
    EXPECT_FLOAT_EQ(m->getPartsOpacity("B"), 1 - 0.15f / 0.8f);
    EXPECT_FLOAT_EQ(m->getPartsOpacity("A"), 0);
    // C goes from 0.2 to 0.2 + 2 · 0.35 = 0.9. Now 0.1 · 0.9 = 9 % is under the limit, so the
    // others take the plain 1 − a.
    m->setupPartsOpacityGroup_alphaImpl(names, 0.35f);  // a = 0.9: b = 0.1
    EXPECT_FLOAT_EQ(m->getPartsOpacity("C"), 0.9f);
    EXPECT_FLOAT_EQ(m->getPartsOpacity("B"), 0.1f);

    // Two set: the first stays visible, and it is logged.
    m->setParamFloat("VISIBLE:A", 1);
    m->setupPartsOpacityGroup_alphaImpl(names, 0.5f);
    EXPECT_TRUE(log.contains("PartsVisible:Multiple visible error"));
    EXPECT_FLOAT_EQ(m->getPartsOpacity("A"), 1);

    // None set: the first becomes the visible one and is saved as such.
    for (const char* n : {"VISIBLE:A", "VISIBLE:B", "VISIBLE:C"}) m->setParamFloat(n, 0);
    m->saveParam();
    m->setupPartsOpacityGroup_alphaImpl(names, 0.1f);
    EXPECT_TRUE(log.contains("No Parts Visible/ use default[VISIBLE:A]"));
    // The parameter itself is written, not just the part's opacity, so a choice now exists for
    // later calls.
    EXPECT_EQ(m->getParamFloat("VISIBLE:A"), 1);
    EXPECT_EQ(m->getPartsOpacity("A"), 1);
    EXPECT_EQ(m->getPartsOpacity("C"), 0);
}

// The host state is set to values that drawing would change, the draw is wrapped in preDraw() and
// postDraw(), and each value is then read back from GL. The clipped mesh is there to make the mask
// pass run, which brings its own clear colour and viewport.
TEST_F(FacadeTest, DrawProfileGivesTheHostItsStateBack) {
    Mesh mask{"MASK", 0, 0, 32, 32};
    Mesh body{"BODY", 8, 8, 56, 56};
    body.clip = "MASK";
    body.options = 0x20;
    PuppetModelOpenGL* m = load(modelText({mask, body}));
    ASSERT_NE(m, nullptr);
    GLuint tex = solidTexture(255, 255, 255, 255);
    m->setTexture(0, tex);
    GLuint host0 = solidTexture(1, 2, 3, 4), host1 = solidTexture(5, 6, 7, 8);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);

    // A host state unlike what drawing sets.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, host1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, host0);
    glActiveTexture(GL_TEXTURE1);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, SIZE, SIZE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glEnableVertexAttribArray(3);
    glDisableVertexAttribArray(0);
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_DST_ALPHA);
    glViewport(1, 2, SIZE - 3, SIZE - 4);

    float matrix[16];
    canvasMatrix(matrix);
    m->setMatrix(matrix);
    m->update();
    // Must come after the host state is complete and before the draw, since postDraw() can only
    // bring back what was in force at this point.
    DrawProfileGL::preDraw();
    m->draw();
    DrawProfileGL::postDraw();

    auto integer = [](GLenum name) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    };
    // Read before the test switches units itself. A texture binding query answers for the active
    // unit, so host1 is checked first and host0 after the switch.
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(GLuint(integer(GL_TEXTURE_BINDING_2D)), host1);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(GLuint(integer(GL_TEXTURE_BINDING_2D)), host0);
    EXPECT_EQ(GLuint(integer(GL_ARRAY_BUFFER_BINDING)), buffer);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_FRONT_FACE), GL_CCW);
    GLboolean mask4[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask4);
    EXPECT_TRUE(mask4[0] && !mask4[1] && mask4[2] && !mask4[3]);
    GLint enabled = 0;
    glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    // The mask pass clears its texture to white; the host's clear colour is kept.
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[1], 0.5f);
    // The meshes' blend factors and the mask pass's viewport do not leak out either.
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_SRC_ALPHA), GL_ZERO);
    EXPECT_EQ(integer(GL_BLEND_DST_ALPHA), GL_DST_ALPHA);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], SIZE - 3);

    // The context is shared by the whole test binary, so the state goes back by hand. render()
    // sets only the viewport and clear colour; a leftover scissor or colour mask would even limit
    // its glClear. Deleting the bound buffer also unbinds it, without which client-side vertex
    // pointers would be taken as offsets into it.
    glDeleteBuffers(1, &buffer);
    glDisableVertexAttribArray(3);
    glEnableVertexAttribArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glViewport(0, 0, SIZE, SIZE);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(FacadeTest, ShaderFailuresAreLoggedAndGiveProgramZero) {
    const char* vertexOk = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
    const char* fragmentOk = "precision mediump float; void main() { gl_FragColor = vec4(1.0); }";
    // Compiles alone, fails to link: the fragment reads a varying the vertex shader lacks.
    const char* fragmentUnlinked =
        "precision mediump float; varying vec2 v_missing;"
        " void main() { gl_FragColor = vec4(v_missing, 0.0, 1.0); }";
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* message;
    };
    const Case cases[] = {
        {"void main() { this is not GLSL }", fragmentOk, "Vertex shader compile error!"},
        {vertexOk, "void main() { gl_FragColor = 1 + ; }", "Fragment shader compile error!"},
        {vertexOk, fragmentUnlinked, "Failed to link program: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Emptied for each case, so that a message from an earlier one cannot satisfy the check.
        log.lines.clear();
        EXPECT_EQ(PuppetShaderOpenGLES2::loadShaders(c.vertex, c.fragment), 0u);
        EXPECT_TRUE(log.contains(c.message));
    }
    // The counterpart to the failures: the two good sources used above do build together, so each
    // zero came from the bad source. The caller owns the program and deletes it.
    GLuint good = PuppetShaderOpenGLES2::loadShaders(vertexOk, fragmentOk);
    EXPECT_NE(good, 0u);
    glDeleteProgram(good);
    EXPECT_EQ(UtOpenGLDebug::checkError("shaders"), 0);

    // The real programs all build.
    PuppetShaderOpenGLES2* shaders = PuppetShaderOpenGLES2::getInstance();
    Mesh quad{"QUAD", 0, 0, 8, 8};
    PuppetModelOpenGL* m = load(modelText({quad}));
    ASSERT_NE(m, nullptr);
    m->setTexture(0, solidTexture(255, 255, 255, 255));
    // One draw comes first so that the programs of this test's runtime exist when they are
    // examined. The assertion after it stops the test before the loop reads sets that were not
    // filled.
    render(m);
    ASSERT_TRUE(shaders->isInitialized());
    for (int i = 0; i < PuppetShaderOpenGLES2::SHADER_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(shaders->getShaderSet(i).shaderProgram, 0u);
        EXPECT_TRUE(PuppetShaderOpenGLES2::validateProgram(shaders->getShaderSet(i).shaderProgram));
    }
}

TEST_F(FacadeTest, GlErrorsAreReportedByLabel) {
    // GL holds an error until it is read. checkError() returns the code and logs it under the
    // label, and the last call with nothing pending must return 0.
    glEnable(0x7FFF);  // not a capability
    EXPECT_EQ(UtOpenGLDebug::checkError("probe"), GL_INVALID_ENUM);
    EXPECT_TRUE(log.contains("glError ( probe ) :: GL_INVALID_ENUM"));
    glLineWidth(-1);
    EXPECT_EQ(UtOpenGLDebug::checkError("width"), GL_INVALID_VALUE);
    EXPECT_TRUE(log.contains("glError ( width ) :: GL_INVALID_VALUE"));
    EXPECT_EQ(UtOpenGLDebug::checkError("probe"), 0);

#ifndef NDEBUG
    // Debug builds check after every mesh drawn.
    PuppetModelOpenGL* m = load(modelText({Mesh{"QUAD", 0, 0, 8, 8}}));
    ASSERT_NE(m, nullptr);
    m->setTexture(0, solidTexture(255, 255, 255, 255));
    // update() and draw() are called directly, not through render(), so that the error can be
    // planted between them and is still pending when the first mesh is checked. The picture does
    // not matter, so no matrix is set.
    m->update();
    glEnable(0x7FFF);
    m->draw();
    EXPECT_TRUE(log.contains("glError ( DrawParam_OpenGLES2::drawTexture ) :: GL_INVALID_ENUM"));
#endif
    log.lines.clear();
    UtOpenGLDebug::dumpState();
    EXPECT_TRUE(log.contains("GL_RENDERER"));
}

}  // namespace
}  // namespace puppet::test
