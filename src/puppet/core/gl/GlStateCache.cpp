/*
 * Filters GL calls by remembering the last value sent for each piece of state and skipping a call
 * that would repeat it. Every remembered value has a flag, or a table entry for uniforms, that
 * says whether it is known; after reset nothing is, so the first call of each kind goes through.
 * State changed by direct GL calls goes unnoticed, so such calls must be followed by a reset or
 * touch only state still unknown.
 */
#include "puppet/core/gl/GlStateCache.h"

#include <cstring>

namespace puppet {

void GlStateCache::reset() {
    *this = GlStateCache();
}

void GlStateCache::useProgram(GLuint p) {
    // Uniform entries survive a program switch, because GL keeps uniform values in the program
    // object.
    if (programKnown && program == p) return;
    glUseProgram(p);
    programKnown = true;
    program = p;
}

void GlStateCache::activeTexture(GLenum unit) {
    if (activeKnown && active == unit) return;
    glActiveTexture(unit);
    activeKnown = true;
    active = unit;
}

void GlStateCache::bindTexture2D(GLenum unit, GLuint name) {
    // GL_TEXTURE1 gives index 1. Units outside the cached range are bound on every call.
    const int i = static_cast<int>(unit - GL_TEXTURE0);
    const bool cached = i >= 0 && i < kUnits;
    // Returning here leaves the active unit as it was, so a caller that needs a certain unit
    // active must ask for it separately.
    if (cached && textureKnown[i] && texture[i] == name) return;
    activeTexture(unit);
    glBindTexture(GL_TEXTURE_2D, name);
    if (cached) {
        textureKnown[i] = true;
        texture[i] = name;
    }
}

void GlStateCache::blendFuncSeparate(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha,
                                     GLenum dstAlpha) {
    const GLenum want[4] = {srcRgb, dstRgb, srcAlpha, dstAlpha};
    if (blendKnown && std::memcmp(blend, want, sizeof want) == 0) return;
    glBlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
    blendKnown = true;
    std::memcpy(blend, want, sizeof want);
}

void GlStateCache::cullFace(bool enabled) {
    if (cullKnown && cull == enabled) return;
    if (enabled) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
    cullKnown = true;
    cull = enabled;
}

void GlStateCache::frontFace(GLenum mode) {
    if (frontKnown && front == mode) return;
    glFrontFace(mode);
    frontKnown = true;
    front = mode;
}

void GlStateCache::vertexArray(GLuint index, const float* data) {
    // Indices beyond the tracked arrays are set on every call. The stride of 8 is two 4-byte
    // floats.
    if (index >= GLuint(kArrays)) {
        glVertexAttribPointer(index, 2, GL_FLOAT, GL_FALSE, 8, data);
        glEnableVertexAttribArray(index);
        return;
    }
    // Comparing addresses is enough: GL reads client arrays at draw time, so new contents at the
    // same address are picked up. This needs GL_ARRAY_BUFFER bound to 0, otherwise the pointer
    // counts as a buffer offset.
    if (!arrayKnown[index] || array[index] != data) {
        glVertexAttribPointer(index, 2, GL_FLOAT, GL_FALSE, 8, data);
        arrayKnown[index] = true;
        array[index] = data;
    }
    if (!arrayEnabled[index]) {
        glEnableVertexAttribArray(index);
        arrayEnabled[index] = true;
    }
}

// On false the caller must make the GL call, since the new value is already recorded as set. n may
// be at most 16, the size of an entry.
bool GlStateCache::uniformKnown(GLint location, const float* values, int n) {
    if (!programKnown) return false;
    const size_t bytes = sizeof(float) * size_t(n);
    for (int i = 0; i < uniformCount; ++i) {
        Uniform& u = uniforms[i];
        if (u.program != program || u.location != location) continue;
        if (std::memcmp(u.values, values, bytes) == 0) return true;
        std::memcpy(u.values, values, bytes);
        return false;
    }
    // With the table full, further uniforms are not recorded and are sent each time.
    if (uniformCount < kUniforms) {
        Uniform& u = uniforms[uniformCount++];
        u.program = program;
        u.location = location;
        std::memcpy(u.values, values, bytes);
    }
    return false;
}

void GlStateCache::uniform1i(GLint location, GLint value) {
    // Stored as a float to share the table, which is exact for small values such as the texture
    // units 0 and 1.
    const float v = static_cast<float>(value);
    if (uniformKnown(location, &v, 1)) return;
    glUniform1i(location, value);
}

void GlStateCache::uniform4f(GLint location, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    if (uniformKnown(location, v, 4)) return;
    glUniform4f(location, x, y, z, w);
}

void GlStateCache::uniformMatrix4(GLint location, const float* m) {
    if (uniformKnown(location, m, 16)) return;
    glUniformMatrix4fv(location, 1, GL_FALSE, m);
}

}  // namespace puppet
