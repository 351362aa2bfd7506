#pragma once
// The demo's pictures and sounds, made at start into a folder of its own (plain shapes and
// tones: the demo shows the widgets, not art).

#include <string>

namespace stage_demo {

// Writes img/*.png, se/*.wav and voice/*.wav below `folder`. False when it cannot write.
bool writeDemoAssets(const std::string& folder);

}  // namespace stage_demo
