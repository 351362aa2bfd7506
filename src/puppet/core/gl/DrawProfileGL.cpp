/*
 * Copies the host's GL state into static fields before a model draw and writes it back afterwards.
 * preDraw fills the fields by querying GL and postDraw replays them, so the two must run as a
 * pair, on the same context. There is one set of fields for the whole process: a second preDraw
 * before postDraw replaces what the first one saved.
 */
#include "puppet/core/gl/DrawProfileGL.h"

#include <GLES2/gl2.h>

namespace puppet {

// Handles are kept as int because glGetIntegerv writes GLint; postDraw casts them back to GLuint
// or GLenum.
int DrawProfileGL::lastArrayBufferBinding = 0;
int DrawProfileGL::lastElementArrayBufferBinding = 0;
int DrawProfileGL::lastProgram = 0;
int DrawProfileGL::lastActiveTexture = GL_TEXTURE0;
int DrawProfileGL::lastTexture0Binding2D = 0;
int DrawProfileGL::lastTexture1Binding2D = 0;
int DrawProfileGL::lastVertexAttribArrayEnabled[4] = {0, 0, 0, 0};
bool DrawProfileGL::lastScissorTest = false;
bool DrawProfileGL::lastStencilTest = false;
bool DrawProfileGL::lastDepthTest = false;
bool DrawProfileGL::lastCullFace = false;
bool DrawProfileGL::lastBlend = false;
// Winding, colour mask and blending start at GL's own initial values.
int DrawProfileGL::lastFrontFace = GL_CCW;
bool DrawProfileGL::lastColorMask[4] = {true, true, true, true};
int DrawProfileGL::lastBlendSrcRgb = GL_ONE;
int DrawProfileGL::lastBlendDstRgb = GL_ZERO;
int DrawProfileGL::lastBlendSrcAlpha = GL_ONE;
int DrawProfileGL::lastBlendDstAlpha = GL_ZERO;
int DrawProfileGL::lastBlendEquationRgb = GL_FUNC_ADD;
int DrawProfileGL::lastBlendEquationAlpha = GL_FUNC_ADD;
int DrawProfileGL::lastFramebuffer = 0;
// Zero until preDraw runs; a postDraw without it would set an empty viewport.
int DrawProfileGL::lastViewport[4] = {0, 0, 0, 0};
int DrawProfileGL::lastScissorBox[4] = {0, 0, 0, 0};
float DrawProfileGL::lastClearColor[4] = {0, 0, 0, 0};

namespace {

// GL has separate calls for on and off, so a saved flag needs this branch to be replayed.
void setEnabled(GLenum cap, bool on) {
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

}  // namespace

void DrawProfileGL::preDraw() {
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastArrayBufferBinding);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &lastElementArrayBufferBinding);
    glGetIntegerv(GL_CURRENT_PROGRAM, &lastProgram);
    // Must be read before the glActiveTexture calls below, which overwrite it.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &lastActiveTexture);
    // GL_TEXTURE_BINDING_2D reports the active unit only, so each unit is selected before its
    // query. Units 0 and 1 are the ones the shaders sample from. Unit 0 stays active afterwards,
    // so the direct texture binds in setupDraw land on a unit that postDraw restores.
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture1Binding2D);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture0Binding2D);
    // Attributes 0 to 3 are the same four that GlStateCache tracks; a shader using a higher index
    // would need both ranges widened.
    for (int i = 0; i < 4; ++i)
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED,
                            &lastVertexAttribArrayEnabled[i]);
    lastScissorTest = glIsEnabled(GL_SCISSOR_TEST);
    lastStencilTest = glIsEnabled(GL_STENCIL_TEST);
    lastDepthTest = glIsEnabled(GL_DEPTH_TEST);
    lastCullFace = glIsEnabled(GL_CULL_FACE);
    lastBlend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_FRONT_FACE, &lastFrontFace);
    // GL writes GLboolean values, which are not of type bool, so they pass through a local array.
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i) lastColorMask[i] = mask[i];
    // Colour and alpha factors are read separately because the add and multiply modes use
    // different ones for each.
    glGetIntegerv(GL_BLEND_SRC_RGB, &lastBlendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &lastBlendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &lastBlendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &lastBlendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &lastBlendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &lastBlendEquationAlpha);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &lastFramebuffer);
    glGetIntegerv(GL_VIEWPORT, lastViewport);
    glGetIntegerv(GL_SCISSOR_BOX, lastScissorBox);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, lastClearColor);
}

// Writes through GL directly and not through GlStateCache, so whatever that cache holds is out of
// date from here until its next reset.
void DrawProfileGL::postDraw() {
    glUseProgram(GLuint(lastProgram));
    for (int i = 0; i < 4; ++i) {
        // Both branches are needed: an array the model enabled but the host had off must be
        // switched off again.
        if (lastVertexAttribArrayEnabled[i]) {
            glEnableVertexAttribArray(GLuint(i));
        } else {
            glDisableVertexAttribArray(GLuint(i));
        }
    }
    setEnabled(GL_SCISSOR_TEST, lastScissorTest);
    setEnabled(GL_STENCIL_TEST, lastStencilTest);
    setEnabled(GL_DEPTH_TEST, lastDepthTest);
    setEnabled(GL_CULL_FACE, lastCullFace);
    setEnabled(GL_BLEND, lastBlend);
    glFrontFace(GLenum(lastFrontFace));
    glColorMask(lastColorMask[0], lastColorMask[1], lastColorMask[2], lastColorMask[3]);
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(lastArrayBufferBinding));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(lastElementArrayBufferBinding));
    // Each bind affects the active unit, so both units are rebound first and the host's own active
    // unit is selected last. Moved earlier, that selection would be lost.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, GLuint(lastTexture1Binding2D));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, GLuint(lastTexture0Binding2D));
    glActiveTexture(GLenum(lastActiveTexture));
    glBlendFuncSeparate(GLenum(lastBlendSrcRgb), GLenum(lastBlendDstRgb), GLenum(lastBlendSrcAlpha),
                        GLenum(lastBlendDstAlpha));
    glBlendEquationSeparate(GLenum(lastBlendEquationRgb), GLenum(lastBlendEquationAlpha));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(lastFramebuffer));
    // Viewport and scissor box belong to the context, not to the framebuffer, so rebinding the
    // framebuffer does not bring them back.
    glViewport(lastViewport[0], lastViewport[1], lastViewport[2], lastViewport[3]);
    glScissor(lastScissorBox[0], lastScissorBox[1], lastScissorBox[2], lastScissorBox[3]);
    glClearColor(lastClearColor[0], lastClearColor[1], lastClearColor[2], lastClearColor[3]);
}

}  // namespace puppet
