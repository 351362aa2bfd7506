#pragma once

#include <GLES2/gl2.h>

namespace puppet {

// The GL state model drawing last set, so that a mesh drawn after one like it issues only the
// calls that change something: program, texture bindings, blend function, culling, vertex
// arrays and the uniforms of each program. Anything else may have changed the state between two
// model draws (the host's own drawing, the mask pass), so reset() forgets it all, and every model
// draw and mask pass starts with one.
class GlStateCache {
  public:
    void reset();

    void useProgram(GLuint program);
    // Binds on `unit`, making it the active one only when a bind is needed.
    void bindTexture2D(GLenum unit, GLuint texture);
    void activeTexture(GLenum unit);
    void blendFuncSeparate(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);
    void cullFace(bool enabled);
    void frontFace(GLenum mode);
    // Two floats a vertex, tightly packed, from client memory; the array enabled.
    void vertexArray(GLuint index, const float* data);

    // Uniforms of the current program.
    void uniform1i(GLint location, GLint value);
    void uniform4f(GLint location, float x, float y, float z, float w);
    void uniformMatrix4(GLint location, const float* m);

  private:
    static constexpr int kUnits = 2;
    static constexpr int kArrays = 4;
    static constexpr int kUniforms = 96;  // 13 programs of at most 7 uniforms
    struct Uniform {
        GLuint program;
        GLint location;
        float values[16];
    };
    // The cached values of a uniform of the current program: true when `values` (n floats)
    // are already set, and they are stored as known from now on.
    bool uniformKnown(GLint location, const float* values, int n);

    bool programKnown = false;
    GLuint program = 0;
    bool activeKnown = false;
    GLenum active = GL_TEXTURE0;
    bool textureKnown[kUnits] = {};
    GLuint texture[kUnits] = {};
    bool blendKnown = false;
    GLenum blend[4] = {};
    bool cullKnown = false;
    bool cull = false;
    bool frontKnown = false;
    GLenum front = GL_CCW;
    bool arrayKnown[kArrays] = {};
    const float* array[kArrays] = {};
    bool arrayEnabled[kArrays] = {};
    Uniform uniforms[kUniforms];
    int uniformCount = 0;
};

}  // namespace puppet
