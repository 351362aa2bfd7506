/*
 * Turns clip rectangles into GL scissor state by queueing render commands; the stack and GL change
 * only when those commands run. Each push stores a rectangle already cut to the enclosing clip, so
 * the top of the stack is the whole active clip and a pop just reapplies the new top. Every push
 * needs a matching pop, or its clip stays in force for later drawing.
 */
#include "engine/ui/Scissor.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"

namespace stage {

namespace {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Only touched while a frame's commands run, on the main thread.
std::vector<PixelRect>& stack() {
    static std::vector<PixelRect> s;
    return s;
}

PixelRect toPixels(const Renderer& renderer, const Rect& r) {
    const Rect& vp = renderer.viewport();
    Director* d = Director::getInstance();
    const Size design = d ? d->getWinSize() : vp.size;
    const float sx = design.width > 0 ? vp.size.width / design.width : 1;
    const float sy = design.height > 0 ? vp.size.height / design.height : 1;
    // Edges round outward so partly covered pixels stay visible: 10.4 to 20.2 becomes 10 to 21, a
    // width of 11.
    const float x0 = std::floor(vp.origin.x + r.minX() * sx);
    const float y0 = std::floor(vp.origin.y + r.minY() * sy);
    const float x1 = std::ceil(vp.origin.x + r.maxX() * sx);
    const float y1 = std::ceil(vp.origin.y + r.maxY() * sy);
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::max(0.0f, x1 - x0)),
            static_cast<int>(std::max(0.0f, y1 - y0))};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Disjoint rectangles give size 0, since glScissor rejects negative sizes: spans 0-10 and
    // 20-30 give 10 - 20, raised to 0.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void apply(const PixelRect& r) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.x, r.y, r.w, r.h);
}

}  // namespace

void pushScissor(Renderer& renderer, float globalZ, const Rect& worldRect) {
    Renderer* r = &renderer;
    // The renderer is captured by pointer and its viewport read when the command runs, so it must
    // live until then.
    renderer.addCustomCommand(
        globalZ,
        [r, worldRect](const Mat4&) {
            PixelRect px = toPixels(*r, worldRect);
            if (!stack().empty()) px = intersect(px, stack().back());
            stack().push_back(px);
            apply(px);
        },
        Mat4::identity());
}

void popScissor(Renderer& renderer, float globalZ) {
    renderer.addCustomCommand(
        globalZ,
        [](const Mat4&) {
            if (!stack().empty()) stack().pop_back();
            if (stack().empty()) {
                glDisable(GL_SCISSOR_TEST);
            } else {
                apply(stack().back());
            }
        },
        Mat4::identity());
}

}  // namespace stage
