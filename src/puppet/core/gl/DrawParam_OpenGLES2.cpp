/*
 * Keeps a table of GL texture names by texture number and turns each mesh into one glDrawElements
 * call. A model draw runs setupDraw first, then drawTexture per mesh, then finishDraw; the state
 * cache shared with PuppetShaderOpenGLES2 is valid only after that first step. drawTexture works
 * out the colour, lets the shader object choose the program and blending, and uses up the clip
 * contexts set beforehand.
 */
#include "puppet/core/gl/DrawParam_OpenGLES2.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "puppet/core/gl/ClippingManagerOpenGL.h"
#include "puppet/core/gl/PuppetShaderOpenGLES2.h"
#include "puppet/core/gl/UtOpenGLDebug.h"
#include "puppet/core/memory/UtMemory.h"

namespace puppet {

DrawParam_OpenGLES2::DrawParam_OpenGLES2()
    : textures(new (UtMemory::tmpMemoryParam) RtVector<unsigned int>(
          UtMemory::tmpMemoryParam, DEFAULT_FIXED_TEXTURE_COUNT, DEFAULT_FIXED_TEXTURE_COUNT)) {}

DrawParam_OpenGLES2::~DrawParam_OpenGLES2() {
    delete textures;
}

// A number past the end grows the table: 40 in a table of 32 makes it 41 long, with 32 to 39
// filled with 0 and so still free. Negative numbers are ignored.
void DrawParam_OpenGLES2::setTexture(int textureNo, unsigned int glTexture) {
    if (textureNo < 0) return;
    if (textureNo >= textures->size()) textures->updateSize(textureNo + 1, 0u);
    (*textures)[textureNo] = glTexture;
    resetTextureInfo(textureNo);
}

// Out of range reads as 0, the same as a free slot.
unsigned int DrawParam_OpenGLES2::getTexture(int textureNo) const {
    if (textureNo < 0 || textureNo >= textures->size()) return 0;
    return (*textures)[textureNo];
}

int DrawParam_OpenGLES2::generateModelTextureNo() {
    int size = textures->size();
    // Slots below firstSlotForModels are never handed out. The marker written into a found slot
    // keeps the next call from returning it again before setTexture fills it.
    for (int i = firstSlotForModels; i < size; ++i) {
        if ((*textures)[i] == 0) {
            (*textures)[i] = RESERVED_TEXTURE;
            return i;
        }
    }
    // No slot is free, so the table doubles: a full table of 40 becomes 80 and slot 40 is
    // returned.
    int grown = size * 2;
    if (grown < DEFAULT_FIXED_TEXTURE_COUNT) grown = DEFAULT_FIXED_TEXTURE_COUNT;
    // A table below the first model slot still hands out model slots only.
    int no = size > firstSlotForModels ? size : firstSlotForModels;
    // Doubling may still stop short of the first model slot: if that is 100 and grown is 32, the
    // table becomes 101 long.
    if (grown <= no) grown = no + 1;
    textures->updateSize(grown, 0u);
    if (textureInfos->size() < grown) textureInfos->updateSize(grown, nullptr);
    (*textures)[no] = RESERVED_TEXTURE;
    return no;
}

void DrawParam_OpenGLES2::releaseModelTextureNo(int no) {
    if (no < 0 || no >= textures->size()) return;
    (*textures)[no] = 0;
    releaseTextureInfo(no);
}

void DrawParam_OpenGLES2::setupDraw() {
    state.reset();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (anisotropy > 0) {
        // Free and reserved slots hold no real texture, and binding such a name would create one.
        // These binds bypass the cache, which is harmless because reset has just forgotten all
        // bindings.
        for (unsigned int name : *textures) {
            if (name == 0 || name == RESERVED_TEXTURE) continue;
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(anisotropy));
        }
    }
}

void DrawParam_OpenGLES2::finishDraw() {
    state.useProgram(0);
}

void DrawParam_OpenGLES2::drawTexture(int textureNo, int indexCount, int, unsigned short* indices,
                                      float* points, float* uvs, float opacity,
                                      int compositionMode) {
    ClipContext* mask = clipBufPre_clipContextMask;
    // An invisible mesh can still shape a mask, so opacity stops normal draws only.
    if (opacity <= 0.0f && !mask) return;
    TextureInfo* info = getTextureInfo(textureNo);
    if (!info) return;

    float color[4] = {0, 0, 0, 0};
    if (mask) {
        // Mask space is not flipped like the model matrix, so the winding turns over.
        state.frontFace(GL_CCW);
        state.cullFace(true);
    } else {
        state.cullFace(culling);
        float s = info->scale;
        // With premultiplied textures the colour must carry the alpha too: opacity 0.5 and
        // baseColor[0] 0.8 give a = 0.4, and red 1 becomes 0.4. For straight textures the fragment
        // shader multiplies instead.
        float a = opacity * baseColor[0];
        color[0] = info->r * s * baseColor[1];
        color[1] = info->g * s * baseColor[2];
        color[2] = info->b * s * baseColor[3];
        color[3] = a;
        if (premultipliedAlpha) {
            color[0] *= a;
            color[1] *= a;
            color[2] *= a;
        }
    }
    PuppetShaderOpenGLES2::getInstance()->setup(*this, getTexture(textureNo), points, uvs, color,
                                                compositionMode);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    // A clip context serves one mesh; left set, it would also apply to the next.
    clipBufPre_clipContextMask = nullptr;
    clipBufPre_clipContextDraw = nullptr;
#ifndef NDEBUG
    UtOpenGLDebug::checkError("DrawParam_OpenGLES2::drawTexture");
#endif
}

void DrawParam_OpenGLES2::setExtShaderMode(bool extMode, bool extPAMode) {
    PuppetShaderOpenGLES2::extMode = extMode;
    PuppetShaderOpenGLES2::extPAMode = extPAMode;
    PuppetShaderOpenGLES2::disposeInstance();
}

void DrawParam_OpenGLES2::reloadShader() {
    // The names of the lost context are forgotten, never deleted: in the new context the same
    // numbers may already name the host's rebuilt textures.
    PuppetShaderOpenGLES2::abandonInstance();
    ClippingManagerOpenGL::abandonStored_notForClientCall();
}

}  // namespace puppet
