#pragma once
// The widget demo scene: labels (outline, shadow, wrapping, letter spacing, Japanese), a menu
// of image buttons (one disabled) playing sounds, a status label, a clipped scroll view, an
// edit box, a colour layer, a looping sprite-sheet animation, moving and fading sprites, and
// a particle emitter. Positions: DemoLayout.h.

#include <memory>

#include "engine/core/Scene.h"

namespace stage_demo {

// Needs a director and the demo's assets on the search path / asset root.
std::unique_ptr<stage::Scene> createWidgetDemoScene();

}  // namespace stage_demo
