/*
 * Takes the visible rectangle from the director, which must already exist, and derives both
 * scales: a 621 x 1104 view gives r = s = 0.5.
 */
#include "scenes/common/ScreenLayout.h"

#include "engine/core/Director.h"

namespace kiraru::scenes {

ScreenLayout ScreenLayout::measure() {
    const stage::Director* d = stage::Director::getInstance();
    ScreenLayout l;
    const stage::Size size = d->getVisibleSize();
    const stage::Vec2 origin = d->getVisibleOrigin();
    l.w = size.width;
    l.h = size.height;
    l.ox = origin.x;
    l.oy = origin.y;
    l.r = l.w / 1242.0f;
    l.s = l.h / 2208.0f;
    return l;
}

}  // namespace kiraru::scenes
