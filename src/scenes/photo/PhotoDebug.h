#pragma once
// The scenario driver's `photo` answer: the shown photo screen's background (image, rotation,
// scale, content size), the last capture's path and the flash counters and opacity:
//   {"ok":true,"shown":true,"background":{"image":..,"rotation":R,"scale":S,"width":W,
//    "height":H},"screenshot":PATH,"flash_up":N,"flash_down":N,"flash_opacity":N,"panel":B}
// {"ok":true,"shown":false} when no photo screen exists.

#include <string>

std::string photoStateJson();
