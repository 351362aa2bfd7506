#pragma once
// The engine's own test scene: a background, a row of coloured squares
// (one spinning on a per-frame timer, one blinking every second), and a
// marker that jumps to every tap. Exercises drawing, schedules and touches
// without any app code.

#include <memory>

#include "engine/core/Scene.h"

namespace stage::driver {

std::unique_ptr<Scene> createDemoScene();

// Tags of the demo scene's nodes, for scripts.
enum DemoTag {
    kDemoBackground = 1,
    kDemoSpinner = 2,
    kDemoBlinker = 3,
    kDemoMarker = 4,
    kDemoImage = 5
};

}  // namespace stage::driver
