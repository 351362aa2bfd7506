#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class DrawParam_OpenGLES2;

// One linked program and the locations drawing needs (-1 where the program lacks one).
struct ShaderSet {
    unsigned int shaderProgram = 0;
    int attrib_position = -1;
    int attrib_texCoord = -1;
    int uniform_matrix = -1;
    int uniform_clipMatrix = -1;
    int sampler_texture0 = -1;
    int sampler_texture1 = -1;
    int uniform_baseColor = -1;
    int uniform_channelFlag = -1;
};

// The 13 programs every model draws with, built on first use and shared by all models:
//   0 mask; 1-4 normal, 5-8 additive, 9-12 multiplicative, each as
//   straight alpha / straight clipped / premultiplied / premultiplied clipped.
class PuppetShaderOpenGLES2 : public RtObject {
  public:
    static constexpr int SHADER_COUNT = 13;
    static constexpr int SHADER_MASK = 0;
    static constexpr int SHADER_NORMAL = 1;
    static constexpr int SHADER_ADD = 5;
    static constexpr int SHADER_MULT = 9;

    static PuppetShaderOpenGLES2* getInstance();
    // Deletes the programs (when a context is current) and the singleton.
    static void disposeInstance();
    // After a context loss: discards the singleton without deleting its programs. Their names
    // died with the old context and may already name other objects in the new one.
    static void abandonInstance();

    // Binds program, textures, attributes, uniforms and blend function for one mesh. A mask is
    // being drawn when the draw parameters hold a mask clip context.
    void setup(DrawParam_OpenGLES2& dp, unsigned int texture, const float* points, const float* uvs,
               const float color[4], int compositionMode);

    const ShaderSet& getShaderSet(int index) const { return shaderSets[index]; }
    bool isInitialized() const { return initialized; }

    // Validates a program and returns the status (the info log is read and dropped); drawing
    // never calls it.
    static bool validateProgram(unsigned int program);

    // Framebuffer-fetch family when the host found the extension; extPAMode is kept only.
    static bool extMode;
    static bool extPAMode;

    ~PuppetShaderOpenGLES2() override;

    // Compiles both shaders and links them; 0 (with the failure logged) when either does not
    // compile or the program does not link.
    static unsigned int loadShaders(const char* vertexSource, const char* fragmentSource);

  private:
    PuppetShaderOpenGLES2() = default;
    void initShader();
    void deleteShaders();
    static bool compileShader(unsigned int* shader, unsigned int type, const char* source);
    static bool linkProgram(unsigned int program);

    static PuppetShaderOpenGLES2* instance;
    ShaderSet shaderSets[SHADER_COUNT];
    bool initialized = false;
};

}  // namespace puppet
