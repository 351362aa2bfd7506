#pragma once

#include "puppet/core/facade/APuppetModel.h"

namespace puppet {

class DrawParam_OpenGLES2;

// The model this system draws: an APuppetModel with OpenGL ES 2 draw parameters. The GL
// textures stay the host's; the model only keeps their names by texture number.
class PuppetModelOpenGL : public APuppetModel {
  public:
    PuppetModelOpenGL();
    ~PuppetModelOpenGL() override;

    // Loads a model; null (and the code in Puppet::getError) when it fails.
    static PuppetModelOpenGL* loadModel(const void* data, int size);
    static PuppetModelOpenGL* loadModel(const RtString& path);

    void setTexture(int textureNo, unsigned int glTexture);
    void setTextureColor(int textureNo, float r, float g, float b, float a);
    int generateModelTextureNo() override;
    void releaseModelTextureNo(int no) override;
    DrawParam* getDrawParam() override;
    DrawParam_OpenGLES2* getDrawParamGL() const { return drawParam; }
    // 16 floats, column-major: the model-to-clip-space matrix.
    void setMatrix(const float* matrix);

    void update() override;
    // Masks, then every mesh; the caller brackets it with DrawProfileGL when it has GL state
    // of its own to keep.
    void draw() override;

  private:
    DrawParam_OpenGLES2* drawParam;
};

}  // namespace puppet
