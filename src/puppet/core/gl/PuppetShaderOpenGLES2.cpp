/*
 * Builds the GLSL programs and, for each mesh, selects one and feeds it matrices, colour,
 * textures, vertex arrays and blending. A single shared instance holds the programs, which are
 * compiled when setup first runs and again after the instance is disposed or abandoned. A mesh
 * with a mask context is drawn into the mask texture; later meshes with a draw context sample that
 * texture to be clipped. All fragment shaders for visible meshes output premultiplied colour, and
 * the blend functions depend on that.
 */
#include "puppet/core/gl/PuppetShaderOpenGLES2.h"

#include <GLES2/gl2.h>

#include "puppet/core/gl/ClipContext.h"
#include "puppet/core/gl/ClippingManagerOpenGL.h"
#include "puppet/core/gl/DrawParam_OpenGLES2.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet {

PuppetShaderOpenGLES2* PuppetShaderOpenGLES2::instance = nullptr;
bool PuppetShaderOpenGLES2::extMode = false;
bool PuppetShaderOpenGLES2::extPAMode = false;

namespace {

// --- GLSL ES 1.00 sources. Every program reads the mesh texture through s_texture0 at
// v_texCoord; clipped programs read the mask texture through s_texture1 at v_clipPos, where a
// mask texel holds 1 - coverage in the clip set's channel.

const char* const VERTEX_MASK = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
varying vec4 v_myPos;
uniform mat4 u_clipMatrix;
void main() {
    gl_Position = u_clipMatrix * a_position;
    v_myPos = u_clipMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// For meshes without clipping; it passes no mask position on.
const char* const VERTEX_PLAIN = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
uniform mat4 u_matrix;
void main() {
    gl_Position = u_matrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The same vertex goes through two matrices: u_matrix places it on screen, u_clipMatrix finds
// where to look in the mask texture.
const char* const VERTEX_CLIPPED = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
varying vec4 v_clipPos;
uniform mat4 u_matrix;
uniform mat4 u_clipMatrix;
void main() {
    gl_Position = u_matrix * a_position;
    v_clipPos = u_clipMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// u_baseColor holds the mask's tile in clip space (x0, y0, x1, y1): nothing outside it is
// written, so neighbouring tiles of one channel stay apart.
const char* const FRAGMENT_MASK = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec4 v_myPos;
uniform sampler2D s_texture0;
uniform vec4 u_channelFlag;
uniform vec4 u_baseColor;
void main() {
    vec2 p = v_myPos.xy / v_myPos.w;
    float inside = step(u_baseColor.x, p.x) * step(u_baseColor.y, p.y)
                 * step(p.x, u_baseColor.z) * step(p.y, u_baseColor.w);
    gl_FragColor = u_channelFlag * texture2D(s_texture0, v_texCoord).a * inside;
}
)";

// The texture has straight alpha, so the colour is multiplied by the alpha here. Texel (1, 0.5, 0,
// 0.5) with base colour (1, 1, 1, 0.5) gives alpha 0.25 and outputs (0.25, 0.125, 0, 0.25).
const char* const FRAGMENT_STRAIGHT = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D s_texture0;
uniform vec4 u_baseColor;
void main() {
    vec4 c = texture2D(s_texture0, v_texCoord) * u_baseColor;
    gl_FragColor = vec4(c.rgb * c.a, c.a);
}
)";

// The channel flag keeps one channel of the inverted mask, and the sum turns it into a single
// factor. A mask value of 0.25 gives m = 0.75. Since the colour is already premultiplied, all four
// components are scaled by m.
const char* const FRAGMENT_STRAIGHT_CLIPPED = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec4 v_clipPos;
uniform sampler2D s_texture0;
uniform sampler2D s_texture1;
uniform vec4 u_channelFlag;
uniform vec4 u_baseColor;
void main() {
    vec4 c = texture2D(s_texture0, v_texCoord) * u_baseColor;
    c.rgb *= c.a;
    vec4 clipMask = (1.0 - texture2D(s_texture1, v_clipPos.xy / v_clipPos.w)) * u_channelFlag;
    float m = clipMask.r + clipMask.g + clipMask.b + clipMask.a;
    gl_FragColor = c * m;
}
)";

// Texel and base colour both arrive premultiplied, the latter from drawTexture, so a plain product
// is right; another multiplication by alpha would darken the edges.
const char* const FRAGMENT_PREMULTIPLIED = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D s_texture0;
uniform vec4 u_baseColor;
void main() {
    gl_FragColor = texture2D(s_texture0, v_texCoord) * u_baseColor;
}
)";

// Same mask factor as the straight version, without the multiplication by alpha.
const char* const FRAGMENT_PREMULTIPLIED_CLIPPED = R"(
precision mediump float;
varying vec2 v_texCoord;
varying vec4 v_clipPos;
uniform sampler2D s_texture0;
uniform sampler2D s_texture1;
uniform vec4 u_channelFlag;
uniform vec4 u_baseColor;
void main() {
    vec4 clipMask = (1.0 - texture2D(s_texture1, v_clipPos.xy / v_clipPos.w)) * u_channelFlag;
    float m = clipMask.r + clipMask.g + clipMask.b + clipMask.a;
    gl_FragColor = texture2D(s_texture0, v_texCoord) * u_baseColor * m;
}
)";

// One row of PROGRAMS. After the mask program the rows come in groups of four: straight, straight
// clipped, premultiplied, premultiplied clipped. setup computes its index from that order, so rows
// must not be rearranged on their own.
struct ProgramSource {
    const char* vertex;
    const char* fragment;
};

// The framebuffer-fetch family must give the same picture with the same programs, uniforms
// and blending, which the standard fragment shaders already do; both families use them.
const ProgramSource PROGRAMS[PuppetShaderOpenGLES2::SHADER_COUNT] = {
    {VERTEX_MASK, FRAGMENT_MASK},
    {VERTEX_PLAIN, FRAGMENT_STRAIGHT},
    {VERTEX_CLIPPED, FRAGMENT_STRAIGHT_CLIPPED},
    {VERTEX_PLAIN, FRAGMENT_PREMULTIPLIED},
    {VERTEX_CLIPPED, FRAGMENT_PREMULTIPLIED_CLIPPED},
    {VERTEX_PLAIN, FRAGMENT_STRAIGHT},
    {VERTEX_CLIPPED, FRAGMENT_STRAIGHT_CLIPPED},
    {VERTEX_PLAIN, FRAGMENT_PREMULTIPLIED},
    {VERTEX_CLIPPED, FRAGMENT_PREMULTIPLIED_CLIPPED},
    {VERTEX_PLAIN, FRAGMENT_STRAIGHT},
    {VERTEX_CLIPPED, FRAGMENT_STRAIGHT_CLIPPED},
    {VERTEX_PLAIN, FRAGMENT_PREMULTIPLIED},
    {VERTEX_CLIPPED, FRAGMENT_PREMULTIPLIED_CLIPPED},
};

// Shaders and programs have separate query functions, hence the flag; passing the wrong one raises
// a GL error.
void logInfo(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // The length counts the terminating zero, so 1 means an empty log.
    if (length <= 1) return;
    auto* log = static_cast<char*>(UtMemory::malloc_exe(UtMemory::tmpMemoryParam, size_t(length)));
    if (!log) return;
    if (isProgram) {
        glGetProgramInfoLog(object, length, nullptr, log);
    } else {
        glGetShaderInfoLog(object, length, nullptr, log);
    }
    UtDebug::println("%s", log);
    UtMemory::free_exe(log);
}

// Two floats a point, tightly packed, straight from the model's arrays. A program that failed
// to build has no locations: nothing is bound rather than raising GL errors on every draw.
void bindVertexArrays(GlStateCache& gl, const ShaderSet& s, const float* points, const float* uvs) {
    if (s.attrib_position >= 0) gl.vertexArray(GLuint(s.attrib_position), points);
    if (s.attrib_texCoord >= 0) gl.vertexArray(GLuint(s.attrib_texCoord), uvs);
}

}  // namespace

// Only creates the object; the programs wait for the first setup, which runs during a draw.
PuppetShaderOpenGLES2* PuppetShaderOpenGLES2::getInstance() {
    if (!instance) instance = new (UtMemory::tmpMemoryParam) PuppetShaderOpenGLES2();
    return instance;
}

// The destructor deletes the GL programs, so the context that owns them must be current. Without
// an instance this does nothing, and the next getInstance starts a new one.
void PuppetShaderOpenGLES2::disposeInstance() {
    delete instance;
    instance = nullptr;
}

// Clearing the flag makes deleteShaders return at once, so no GL delete is issued.
void PuppetShaderOpenGLES2::abandonInstance() {
    if (instance) instance->initialized = false;  // nothing left for the destructor to delete
    disposeInstance();
}

PuppetShaderOpenGLES2::~PuppetShaderOpenGLES2() {
    deleteShaders();
}

// Does nothing unless initShader has completed. Each set is put back to its defaults, so no stale
// program name or location stays behind.
void PuppetShaderOpenGLES2::deleteShaders() {
    if (!initialized) return;
    for (ShaderSet& s : shaderSets) {
        if (s.shaderProgram) glDeleteProgram(s.shaderProgram);
        s = ShaderSet();
    }
    initialized = false;
}

void PuppetShaderOpenGLES2::initShader() {
    deleteShaders();
    // A program that fails to build leaves 0 in its set, and the others are still built.
    for (int i = 0; i < SHADER_COUNT; ++i)
        shaderSets[i].shaderProgram = loadShaders(PROGRAMS[i].vertex, PROGRAMS[i].fragment);
    for (ShaderSet& s : shaderSets) {
        GLuint p = s.shaderProgram;
        if (!p) continue;
        // A name the program does not use gives location -1, which GL ignores in uniform calls.
        // That lets one lookup list serve all programs: the mask program, for instance, has no
        // u_matrix.
        s.attrib_position = glGetAttribLocation(p, "a_position");
        s.attrib_texCoord = glGetAttribLocation(p, "a_texCoord");
        s.sampler_texture0 = glGetUniformLocation(p, "s_texture0");
        s.uniform_baseColor = glGetUniformLocation(p, "u_baseColor");
        s.sampler_texture1 = glGetUniformLocation(p, "s_texture1");
        s.uniform_matrix = glGetUniformLocation(p, "u_matrix");
        s.uniform_clipMatrix = glGetUniformLocation(p, "u_clipMatrix");
        s.uniform_channelFlag = glGetUniformLocation(p, "u_channelFlag");
    }
    // Set even when some programs failed, so a broken shader is not compiled again on every draw.
    initialized = true;
}

// On success the caller owns the shader and must delete it. On failure it is already deleted and
// the output is 0.
bool PuppetShaderOpenGLES2::compileShader(unsigned int* shader, unsigned int type,
                                          const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint status = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &status);
    if (!status) {
        logInfo(s, false);
        glDeleteShader(s);
        *shader = 0;
        return false;
    }
    *shader = s;
    return true;
}

// Logs the reason for a failure but leaves the program for the caller to delete.
bool PuppetShaderOpenGLES2::linkProgram(unsigned int program) {
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (!status) logInfo(program, true);
    return status != 0;
}

// Returns a linked program owned by the caller, or 0 after releasing everything created on the
// way.
unsigned int PuppetShaderOpenGLES2::loadShaders(const char* vertexSource,
                                                const char* fragmentSource) {
    GLuint program = glCreateProgram();
    GLuint vertex = 0, fragment = 0;
    if (!compileShader(&vertex, GL_VERTEX_SHADER, vertexSource)) {
        UtDebug::println("Vertex shader compile error!");
        glDeleteProgram(program);
        return 0;
    }
    if (!compileShader(&fragment, GL_FRAGMENT_SHADER, fragmentSource)) {
        UtDebug::println("Fragment shader compile error!");
        // The vertex shader is not attached yet, so it has to be deleted on its own.
        glDeleteShader(vertex);
        glDeleteProgram(program);
        return 0;
    }
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    if (!linkProgram(program)) {
        UtDebug::println("Failed to link program: %d", int(program));
        // The shaders are still attached here, so GL only marks them and frees them together with
        // the program.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        glDeleteProgram(program);
        return 0;
    }
    // A linked program no longer needs its shader objects. Detaching lets the deletion take effect
    // now rather than when the program goes.
    glDetachShader(program, vertex);
    glDeleteShader(vertex);
    glDetachShader(program, fragment);
    glDeleteShader(fragment);
    return program;
}

bool PuppetShaderOpenGLES2::validateProgram(unsigned int program) {
    glValidateProgram(program);
    logInfo(program, true);
    GLint status = 0;
    glGetProgramiv(program, GL_VALIDATE_STATUS, &status);
    return status != 0;
}

// Sets everything glDrawElements needs except the indices. It goes through the state cache of dp,
// so two similar meshes in a row cost few GL calls. The color argument is used for visible meshes
// only.
void PuppetShaderOpenGLES2::setup(DrawParam_OpenGLES2& dp, unsigned int texture,
                                  const float* points, const float* uvs, const float color[4],
                                  int compositionMode) {
    GlStateCache& gl = dp.glState();
    if (!initialized) {
        initShader();
        gl.reset();  // new programs may reuse the names of old ones
    }
    // The mask context is tested first, so a mesh carrying both contexts is drawn as a mask.
    ClipContext* mask = dp.getClipBufPre_clipContextMask();
    if (mask) {
        const ShaderSet& s = shaderSets[SHADER_MASK];
        gl.useProgram(s.shaderProgram);
        gl.bindTexture2D(GL_TEXTURE0, texture);
        // bindTexture2D may return early and leave unit 1 active from a clipped mesh, so unit 0 is
        // requested explicitly.
        gl.activeTexture(GL_TEXTURE0);
        gl.uniform1i(s.sampler_texture0, 0);
        bindVertexArrays(gl, s, points, uvs);
        // The flag has to select the same channel that the clipped meshes read back below.
        const float* flag = ClippingManagerOpenGL::getChannelFlagAsColor(mask->maskChannel);
        gl.uniform4f(s.uniform_channelFlag, flag[0], flag[1], flag[2], flag[3]);
        gl.uniformMatrix4(s.uniform_clipMatrix, mask->matrixForMask);
        const RtRectF& l = mask->layoutBounds;
        // Turns the tile from 0..1 texture space into -1..1 clip space: x = 0 with right edge 0.5
        // becomes -1 to 0.
        gl.uniform4f(s.uniform_baseColor, l.x * 2 - 1, l.y * 2 - 1, l.getRight() * 2 - 1,
                     l.getBottom() * 2 - 1);
        // Each mask mesh multiplies the stored value by 1 - its alpha, so overlapping shapes join.
        // Starting from 1, two layers of alpha 0.5 leave 0.5 and then 0.25, which reads back as
        // coverage 0.75.
        gl.blendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
        return;
    }

    ClipContext* clip = dp.getClipBufPre_clipContextDraw();
    // Offset within a group of four programs: 1 for clipped, 2 for premultiplied, so a clipped
    // mesh with premultiplied texture gets 3.
    int k = (clip ? 1 : 0) + (dp.isPremultipliedAlpha() ? 2 : 0);
    int program;
    switch (compositionMode) {
        case 1:
            program = SHADER_ADD + k;
            // Adds the colour to what is there. The alpha factors GL_ZERO and GL_ONE keep the
            // target's alpha unchanged.
            gl.blendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case 2:
            program = SHADER_MULT + k;
            // Gives src * dst + dst * (1 - alpha): where the mesh is fully transparent the target
            // stays as it is, and where it is opaque the two colours are multiplied. Target alpha
            // is kept.
            gl.blendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            break;
        // Any other mode value falls back to normal blending. The source factor is GL_ONE because
        // the shader output already contains its alpha.
        default:
            program = SHADER_NORMAL + k;
            gl.blendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
    const ShaderSet& s = shaderSets[program];
    gl.useProgram(s.shaderProgram);
    bindVertexArrays(gl, s, points, uvs);
    if (clip) {
        // The mask texture goes on unit 1 and the mesh texture on unit 0; the sampler values 1 and
        // 0 must match these units.
        gl.bindTexture2D(GL_TEXTURE1, ClippingManagerOpenGL::getColorBuffer());
        gl.uniform1i(s.sampler_texture1, 1);
        // matrixForDraw leads to texture coordinates in the mask, unlike matrixForMask above,
        // which leads to clip space for drawing it.
        gl.uniformMatrix4(s.uniform_clipMatrix, clip->matrixForDraw);
        const float* flag = ClippingManagerOpenGL::getChannelFlagAsColor(clip->maskChannel);
        gl.uniform4f(s.uniform_channelFlag, flag[0], flag[1], flag[2], flag[3]);
    }
    // Unit 0 is left the active one, as the host expects after a model draw.
    gl.bindTexture2D(GL_TEXTURE0, texture);
    // Needed even after the bind above, which skips the switch when the texture is already bound
    // on unit 0.
    gl.activeTexture(GL_TEXTURE0);
    gl.uniform1i(s.sampler_texture0, 0);
    gl.uniformMatrix4(s.uniform_matrix, dp.getMatrix());
    gl.uniform4f(s.uniform_baseColor, color[0], color[1], color[2], color[3]);
}

}  // namespace puppet
