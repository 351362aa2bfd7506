#pragma once
// Draws a frame's textured quads in batches with one GLES2 program, in the
// global z-order of the nodes that submitted them (submission order among
// equals), with custom commands in between.
//
// Nodes submit during the visit; flush() sorts by global z (only when some
// z differs), merges neighbouring quads of the same texture into one draw
// call and runs custom commands in their place. After a custom command the
// renderer sets its own GL state again, so custom code may change anything.
//
// Vertices are transformed on the CPU (a quad is 4 vertices in world
// coordinates); colours are premultiplied; blending is (ONE,
// ONE_MINUS_SRC_ALPHA) because every texture is premultiplied.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/MatrixStack.h"

namespace stage {

struct QuadVertex {
    float x, y;
    float u, v;
    uint8_t r, g, b, a;  // premultiplied
};
static_assert(sizeof(QuadVertex) == 20);

class Renderer {
  public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds the GL objects (program, buffers, the white texture); again
    // after a context loss (the old names are forgotten, not deleted).
    bool init();
    void abandonGL();

    // Starts a frame into framebuffer 0: clears the whole frame to black,
    // then sets the viewport (the letterboxed area) and the projection.
    void beginFrame(int frameWidth, int frameHeight, const Rect& viewport, const Mat4& projection);

    // texture 0 draws the quad untextured (a white texel times the colour).
    void submitQuad(uint32_t texture, const QuadVertex (&quad)[4], float globalZ);
    // Room for `count` quads of one texture, batched exactly as `count` submitQuad calls would
    // be: the caller writes their 4 * count vertices straight into it before the next
    // submission (a particle system fills its quads there, with no copy in between).
    QuadVertex* appendQuads(uint32_t texture, size_t count, float globalZ);
    // Builds the 4 vertices of a rectangle in node space, transformed.
    void submitRect(uint32_t texture, const Mat4& nodeToWorld, const Rect& rect, float u0, float v0,
                    float u1, float v1, Color4B premultipliedColor, float globalZ);
    // `command` runs at its place in the global z-order, with the node's
    // world transform.
    void addCustomCommand(float globalZ, std::function<void(const Mat4&)> command,
                          const Mat4& nodeToWorld);

    // While the scene is walked: a node whose drawing lies wholly outside this world rectangle
    // submits nothing (a clipping node sets it around its children, as it sets its scissor, so
    // the rows of a long list scrolled out of view cost no drawing). Nested rectangles
    // intersect; null when nothing clips.
    void pushCullRect(const Rect& worldRect);
    void popCullRect();
    const Rect* cullRect() const { return cullRects_.empty() ? nullptr : &cullRects_.back(); }

    // Multiplies every colour submitted from now on (the fading-out scene).
    void setAlphaMultiplier(float a) { alphaMultiplier_ = a; }
    float alphaMultiplier() const { return alphaMultiplier_; }

    void flush();
    // Drops what was submitted without drawing it.
    void discard();

    MatrixStack& matrices() { return matrices_; }
    const Rect& viewport() const { return viewport_; }

    struct Stats {
        int drawCalls = 0;
        int quads = 0;
        int customCommands = 0;
    };
    const Stats& lastFrameStats() const { return lastStats_; }

  private:
    // Vertex buffers grow without zeroing: every vertex is written right after it is made room
    // for.
    template <typename T>
    struct UninitAllocator : std::allocator<T> {
        template <typename U>
        struct rebind {
            using other = UninitAllocator<U>;
        };
        template <typename U>
        void construct(U* p) noexcept {
            ::new (static_cast<void*>(p)) U;
        }
        template <typename U, typename... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    using VertexBuffer = std::vector<QuadVertex, UninitAllocator<QuadVertex>>;

    struct Command {
        float z;
        uint32_t texture;
        uint32_t firstQuad;
        uint32_t quadCount;
        int32_t custom;  // index into customs_, -1 for quads
    };
    struct Custom {
        std::function<void(const Mat4&)> fn;
        Mat4 transform;
    };
    void applyState();
    void drawBatches(const VertexBuffer& verts, const std::vector<Command>& batches);

    uint32_t program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    int32_t locProjection_ = -1, locTexture_ = -1;
    int frameW_ = 0, frameH_ = 0;
    Rect viewport_;
    MatrixStack matrices_;
    float alphaMultiplier_ = 1;

    VertexBuffer vertices_;
    std::vector<Command> commands_;
    std::vector<Custom> customs_;
    bool zVaries_ = false;
    VertexBuffer sortedVerts_;
    std::vector<Command> batches_;
    Stats stats_, lastStats_;
    std::vector<Rect> cullRects_;  // while the scene is walked
};

}  // namespace stage
