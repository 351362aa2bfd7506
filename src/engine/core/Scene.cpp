/*
 * Sizes scenes and layers to the director's window and draws the colour fill of a LayerColor. The
 * constructors read the window size once, so a node built before a resize keeps the old size
 * unless something sets it again.
 */
#include "engine/core/Scene.h"

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"

namespace stage {

namespace {
// Gives a zero size when there is no director, so nodes can still be built.
Size visibleSize() {
    Director* d = Director::getInstance();
    return d ? d->getWinSize() : Size{};
}
}  // namespace

Scene::Scene() {
    setAnchorPoint({0.5f, 0.5f});
    setIgnoreAnchorPointForPosition(true);
    setContentSize(visibleSize());
}

Layer::Layer() {
    setAnchorPoint({0.5f, 0.5f});
    setIgnoreAnchorPointForPosition(true);
    setContentSize(visibleSize());
}

LayerColor::LayerColor(Color4B color) {
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
}

bool LayerColor::localDrawBounds(Rect& out) const {
    out = {0, 0, getContentSize().width, getContentSize().height};
    return true;
}

void LayerColor::draw(Renderer& renderer, const Mat4& nodeToWorld) {
    const Size size = getContentSize();
    const unsigned a = displayedOpacity_;
    if (a == 0 || size.width <= 0 || size.height <= 0) return;
    // Colours are multiplied by the opacity: red 200 at opacity 128 gives 200 * 128 / 255 = 100.
    const Color4B c{static_cast<uint8_t>(displayedColor_.r * a / 255),
                    static_cast<uint8_t>(displayedColor_.g * a / 255),
                    static_cast<uint8_t>(displayedColor_.b * a / 255), static_cast<uint8_t>(a)};
    renderer.submitRect(0, nodeToWorld, {0, 0, size.width, size.height}, 0, 0, 1, 1, c,
                        getGlobalZOrder());
}

}  // namespace stage
