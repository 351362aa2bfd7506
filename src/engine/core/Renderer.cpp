/*
 * Records quads and callbacks while a frame is built, then turns them into GLES2 draw calls in
 * flush(). Submissions append vertices to vertices_ and a Command naming a run of them by first
 * quad and count. flush() copies those runs in draw order into sortedVerts_, describes them in
 * batches_, and drawBatches() uploads and draws both. One index buffer, built in init(), serves
 * every draw, so runs and uploads are both capped at kMaxQuadsPerDraw. init() has to succeed
 * first, and beginFrame() sets the viewport, projection and GL state that flush() relies on.
 */
#include "engine/core/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "engine/system/Log.h"

namespace stage {

namespace {

// 16-bit indices reach 65536 vertices: 16384 quads per draw.
constexpr uint32_t kMaxQuadsPerDraw = 16384;

constexpr const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_projection;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    v_texCoord = a_texCoord;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

// Texel and vertex colour are both premultiplied, so their product is too: texel (0.5, 0.5, 0.5,
// 0.5) times red (1, 0, 0, 1) gives (0.5, 0, 0, 0.5), as the blend function expects.
constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

enum Attribute : GLuint { kPosition = 0, kTexCoord = 1, kColor = 2 };

// Returns 0 on failure, after logging the driver's message cut to fit 512 bytes; otherwise the
// caller owns the shader.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        logWarning("renderer: shader does not compile: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Deleting needs the GL context current. Names that are still 0, before init() or after
// abandonGL(), are skipped.
Renderer::~Renderer() {
    if (program_) glDeleteProgram(program_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (white_) glDeleteTextures(1, &white_);
}

// After a context loss the old names mean nothing and a new context may hand out the same numbers,
// so they are zeroed to keep the destructor from deleting someone else's objects.
void Renderer::abandonGL() {
    program_ = vbo_ = ibo_ = white_ = 0;
}

bool Renderer::init() {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Attribute locations take effect only at link time, so they are bound before glLinkProgram.
    // applyState() and drawBatches() then use the fixed enum values without looking them up.
    glBindAttribLocation(program_, kPosition, "a_position");
    glBindAttribLocation(program_, kTexCoord, "a_texCoord");
    glBindAttribLocation(program_, kColor, "a_color");
    glLinkProgram(program_);
    // The program keeps attached shaders alive; these calls only let them go together with it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        logWarning("renderer: shader program does not link");
        return false;
    }
    locProjection_ = glGetUniformLocation(program_, "u_projection");
    locTexture_ = glGetUniformLocation(program_, "u_texture");

    // Each quad is the triangles 0-1-2 and 2-1-3 over its four vertices, so quad 1 gets 4, 5, 6,
    // 6, 5, 7. The last quad starts at vertex 65532 and ends at 65535, the largest 16-bit index.
    std::vector<uint16_t> indices(kMaxQuadsPerDraw * 6);
    for (uint32_t q = 0; q < kMaxQuadsPerDraw; ++q) {
        const auto base = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {base,
                                  static_cast<uint16_t>(base + 1),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 1),
                                  static_cast<uint16_t>(base + 3)};
        std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2),
                 indices.data(), GL_STATIC_DRAW);

    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

// Runs at the start of a frame and after each custom command, taking the projection from the top
// of the matrix stack. The scissor test is left alone, so a scissor set by a custom command keeps
// clipping the batches after it until another command changes it.
void Renderer::applyState() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(static_cast<GLint>(viewport_.origin.x), static_cast<GLint>(viewport_.origin.y),
               static_cast<GLsizei>(viewport_.size.width),
               static_cast<GLsizei>(viewport_.size.height));
    // glUniform calls write to the program in use, so the program is selected before its uniforms
    // are set.
    glUseProgram(program_);
    glUniformMatrix4fv(locProjection_, 1, GL_FALSE, matrices_.top(MatrixStackType::Projection).m);
    glUniform1i(locTexture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kTexCoord);
    glEnableVertexAttribArray(kColor);
    glDisable(GL_DEPTH_TEST);
    // Culling stays off because a mirrored node, with a negative scale, reverses the winding of
    // its quads.
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Every push adds an entry, even an empty intersection, so each needs one popCullRect(). With x
// ranges 0..100 and 50..150 the result is 50..100; with 0..100 and 150..200 the width would be -50
// and is clamped to 0.
void Renderer::pushCullRect(const Rect& r) {
    if (cullRects_.empty()) {
        cullRects_.push_back(r);
        return;
    }
    const Rect& outer = cullRects_.back();
    const float x0 = std::max(outer.minX(), r.minX()), y0 = std::max(outer.minY(), r.minY());
    const float x1 = std::min(outer.maxX(), r.maxX()), y1 = std::min(outer.maxY(), r.maxY());
    cullRects_.push_back({x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)});
}

void Renderer::popCullRect() {
    if (!cullRects_.empty()) cullRects_.pop_back();
}

void Renderer::beginFrame(int frameWidth, int frameHeight, const Rect& viewport,
                          const Mat4& projection) {
    frameW_ = frameWidth;
    frameH_ = frameHeight;
    viewport_ = viewport;
    // applyState() below reads the viewport and the projection, so both are stored before it runs.
    matrices_.reset(projection);
    stats_ = {};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frameWidth, frameHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    applyState();
}

void Renderer::submitQuad(uint32_t texture, const QuadVertex (&quad)[4], float globalZ) {
    if (!commands_.empty()) {
        // Comparing with the first command is enough: if none differs from it, all are equal and
        // flush() can skip the sort.
        if (globalZ != commands_.front().z) zVaries_ = true;
        Command& last = commands_.back();
        // The last command can simply grow because its vertices are the newest in vertices_;
        // custom commands add none. A run stops at kMaxQuadsPerDraw, the reach of the index
        // buffer.
        if (last.custom < 0 && last.texture == texture && last.z == globalZ &&
            last.quadCount < kMaxQuadsPerDraw) {
            ++last.quadCount;
            vertices_.insert(vertices_.end(), quad, quad + 4);
            return;
        }
    }
    commands_.push_back({globalZ, texture, static_cast<uint32_t>(vertices_.size() / 4), 1, -1});
    vertices_.insert(vertices_.end(), quad, quad + 4);
}

// The pointer is valid only until vertices_ grows again, and the vertices are uninitialised until
// the caller fills them. A count of 0 adds no command.
QuadVertex* Renderer::appendQuads(uint32_t texture, size_t count, float globalZ) {
    const size_t first = vertices_.size();
    size_t left = count;
    if (left > 0 && !commands_.empty()) {
        if (globalZ != commands_.front().z) zVaries_ = true;
        Command& last = commands_.back();
        if (last.custom < 0 && last.texture == texture && last.z == globalZ &&
            last.quadCount < kMaxQuadsPerDraw) {
            const auto take =
                static_cast<uint32_t>(std::min<size_t>(left, kMaxQuadsPerDraw - last.quadCount));
            last.quadCount += take;
            left -= take;
        }
    }
    while (left > 0) {
        const auto take = static_cast<uint32_t>(std::min<size_t>(left, kMaxQuadsPerDraw));
        // Quads already assigned are count - left. With 10 quads stored and 20000 requested as new
        // commands, the first starts at quad 10 and takes 16384, the second starts at 16394 and
        // takes 3616.
        const auto at = static_cast<uint32_t>((first + (count - left) * 4) / 4);
        commands_.push_back({globalZ, texture, at, take, -1});
        left -= take;
    }
    vertices_.resize(first + count * 4);
    return vertices_.data() + first;
}

void Renderer::submitRect(uint32_t texture, const Mat4& t, const Rect& r, float u0, float v0,
                          float u1, float v1, Color4B c, float globalZ) {
    // Colours are premultiplied, so fading scales red, green and blue along with alpha: (255, 128,
    // 0, 255) at 0.5 becomes (127, 64, 0, 127).
    if (alphaMultiplier_ < 1) {
        c = {static_cast<uint8_t>(c.r * alphaMultiplier_),
             static_cast<uint8_t>(c.g * alphaMultiplier_),
             static_cast<uint8_t>(c.b * alphaMultiplier_),
             static_cast<uint8_t>(c.a * alphaMultiplier_)};
    }
    const Vec2 bl = t.apply({r.minX(), r.minY()}), br = t.apply({r.maxX(), r.minY()});
    const Vec2 tl = t.apply({r.minX(), r.maxY()}), tr = t.apply({r.maxX(), r.maxY()});
    // Texture rows run top-down, so the top edge takes v0.
    const QuadVertex quad[4] = {{bl.x, bl.y, u0, v1, c.r, c.g, c.b, c.a},
                                {br.x, br.y, u1, v1, c.r, c.g, c.b, c.a},
                                {tl.x, tl.y, u0, v0, c.r, c.g, c.b, c.a},
                                {tr.x, tr.y, u1, v0, c.r, c.g, c.b, c.a}};
    submitQuad(texture, quad, globalZ);
}

void Renderer::addCustomCommand(float globalZ, std::function<void(const Mat4&)> command,
                                const Mat4& nodeToWorld) {
    if (!commands_.empty() && globalZ != commands_.front().z) zVaries_ = true;
    // A custom index of 0 or more also stops later quads from merging into this command, which
    // keeps quads before and after the callback apart.
    commands_.push_back({globalZ, 0, 0, 0, static_cast<int32_t>(customs_.size())});
    customs_.push_back({std::move(command), nodeToWorld});
}

// verts may hold at most kMaxQuadsPerDraw quads, since firstQuad counts from the start of this
// upload and selects a position in the shared index buffer.
void Renderer::drawBatches(const VertexBuffer& verts, const std::vector<Command>& batches) {
    if (batches.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(QuadVertex)),
                 verts.data(), GL_STREAM_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(QuadVertex));
    // With a buffer bound, the last argument is a byte offset into QuadVertex: position at 0,
    // texture coordinates at 8, colour at 16. GL_TRUE maps colour bytes 0..255 to 0..1.
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(16));
    for (const Command& b : batches) {
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : white_);
        // A quad has 6 indices of 2 bytes, hence 12 bytes each: firstQuad 3 starts at byte 36,
        // index 18, whose value is vertex 12.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstQuad) * 12));
        ++stats_.drawCalls;
        stats_.quads += static_cast<int>(b.quadCount);
    }
}

void Renderer::flush() {
    std::vector<uint32_t> order(commands_.size());
    std::iota(order.begin(), order.end(), 0u);
    if (zVaries_) {
        // Sorting indices leaves commands and vertices in place; the stable sort keeps submission
        // order among equal z.
        std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
            return commands_[a].z < commands_[b].z;
        });
    }
    sortedVerts_.clear();
    batches_.clear();
    auto drawPending = [this] {
        drawBatches(sortedVerts_, batches_);
        sortedVerts_.clear();
        batches_.clear();
    };
    for (uint32_t index : order) {
        const Command& cmd = commands_[index];
        if (cmd.custom >= 0) {
            // Quads ordered before the callback must reach GL first, or they would be painted over
            // what it draws.
            drawPending();
            const Custom& custom = customs_[static_cast<size_t>(cmd.custom)];
            matrices_.push(MatrixStackType::ModelView);
            matrices_.load(MatrixStackType::ModelView, custom.transform);
            // The callback must not submit to this renderer: the order is already fixed, growing
            // the vectors could invalidate the references held here, and new commands would be
            // cleared below without being drawn.
            custom.fn(custom.transform);
            matrices_.pop(MatrixStackType::ModelView);
            ++stats_.customCommands;
            applyState();
            continue;
        }
        // With 16000 quads pending, a run of 500 would pass 16384, so the pending ones are drawn
        // first. A single run always fits an empty buffer.
        if (sortedVerts_.size() / 4 + cmd.quadCount > kMaxQuadsPerDraw) drawPending();
        const auto localFirst = static_cast<uint32_t>(sortedVerts_.size() / 4);
        const auto begin = vertices_.begin() + static_cast<std::ptrdiff_t>(cmd.firstQuad) * 4;
        sortedVerts_.insert(sortedVerts_.end(), begin,
                            begin + static_cast<std::ptrdiff_t>(cmd.quadCount) * 4);
        // Sorting can bring runs of one texture together, even across different z. Textures 5, 7,
        // 5 at z 0, 1, 0 become 5, 5, 7 and take two draw calls.
        if (!batches_.empty() && batches_.back().texture == cmd.texture) {
            batches_.back().quadCount += cmd.quadCount;
        } else {
            batches_.push_back({cmd.z, cmd.texture, localFirst, cmd.quadCount, -1});
        }
    }
    drawPending();
    commands_.clear();
    customs_.clear();
    vertices_.clear();
    zVaries_ = false;
    // stats_ is reset in beginFrame(), not here, so a second flush in the same frame adds to the
    // counts.
    lastStats_ = stats_;
}

// beginFrame() does not empty these lists, so commands that are neither flushed nor discarded
// carry over to the next flush.
void Renderer::discard() {
    commands_.clear();
    customs_.clear();
    vertices_.clear();
    zVaries_ = false;
}

}  // namespace stage
