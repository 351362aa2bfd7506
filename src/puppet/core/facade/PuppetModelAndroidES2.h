#pragma once

#include "puppet/core/facade/APuppetModel.h"

namespace puppet {

class DrawParam_OpenGLES2;

// The OpenGL ES 2 model of the phone build: as PuppetModelOpenGL without setMatrix and
// setTextureColor (its host sets the matrix through the draw parameters itself).
class PuppetModelAndroidES2 : public APuppetModel {
  public:
    PuppetModelAndroidES2();
    ~PuppetModelAndroidES2() override;

    // Loads a model; null (and the code in Puppet::getError) when it fails.
    static PuppetModelAndroidES2* loadModel(const void* data, int size);
    static PuppetModelAndroidES2* loadModel(const RtString& path);

    void setTexture(int textureNo, unsigned int glTexture);
    int generateModelTextureNo() override;
    void releaseModelTextureNo(int no) override;
    DrawParam* getDrawParam() override;

    void draw() override;

  private:
    DrawParam_OpenGLES2* drawParam;
};

}  // namespace puppet
