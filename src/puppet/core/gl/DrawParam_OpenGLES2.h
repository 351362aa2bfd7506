#pragma once

#include "puppet/core/gl/DrawParam.h"
#include "puppet/core/gl/GlStateCache.h"

namespace puppet {

// Drawing settings over OpenGL ES 2: the texture table holds the host's GL texture names by
// texture number (0 a free slot, 9999 a slot handed out by generateModelTextureNo that has no
// texture yet). drawTexture issues the GL calls of one mesh: no buffer objects, the vertex
// arrays are read straight from the model's memory.
class DrawParam_OpenGLES2 : public DrawParam {
  public:
    static constexpr unsigned RESERVED_TEXTURE = 9999;

    DrawParam_OpenGLES2();
    ~DrawParam_OpenGLES2() override;

    // Scissor, stencil and depth tests off, clockwise front faces, blending on, all colour
    // channels written, no buffer objects bound; anisotropy applied to every texture when set.
    // The state cache starts afresh: the host may have changed anything since the last draw.
    void setupDraw() override;
    // No program left in use once the meshes are drawn.
    void finishDraw() override;
    void drawTexture(int textureNo, int indexCount, int numPoints, unsigned short* indices,
                     float* points, float* uvs, float opacity, int compositionMode) override;
    int generateModelTextureNo() override;
    void releaseModelTextureNo(int no) override;

    // Stores the GL texture name for the number (growing the table) with fresh settings.
    void setTexture(int textureNo, unsigned int glTexture);
    unsigned int getTexture(int textureNo) const;
    int getTextureTableSize() const { return textures->size(); }

    // Selects the shader family (framebuffer fetch or standard); the programs are built again
    // on the next draw.
    static void setExtShaderMode(bool extMode, bool extPAMode);
    // After the GL context was recreated: forget the programs and the mask framebuffers (without
    // deleting them: their names died with the old context); both are made again on next use.
    static void reloadShader();

    // What the meshes drawn since setupDraw left set, so the next one changes only what differs.
    GlStateCache& glState() { return state; }

  private:
    RtVector<unsigned int>* textures;
    GlStateCache state;
};

}  // namespace puppet
