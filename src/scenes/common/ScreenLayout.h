#pragma once
// The visible area a screen measures once when it is built, and the layout units the screens
// scale their artwork by: r = w / 1242 for nearly every screen, s = h / 2208 for the alarm
// overview.

namespace kiraru::scenes {

struct ScreenLayout {
    float w = 0, h = 0;    // visible size
    float ox = 0, oy = 0;  // visible origin
    float r = 0;           // w / 1242
    float s = 0;           // h / 2208

    // Reads the running director's visible size and origin.
    static ScreenLayout measure();
};

}  // namespace kiraru::scenes
