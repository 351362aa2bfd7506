#pragma once
// Nested scissor rectangles for clipping nodes, run as custom render commands: push enables
// scissoring to the intersection with the enclosing clip, pop restores the enclosing one.
// Rectangles are in design points; they are mapped to framebuffer pixels through the
// director's viewport.

#include "engine/core/Math.h"

namespace stage {

class Renderer;

// Queue the two commands around the children's drawing, at the node's global z.
void pushScissor(Renderer& renderer, float globalZ, const Rect& worldRect);
void popScissor(Renderer& renderer, float globalZ);

}  // namespace stage
