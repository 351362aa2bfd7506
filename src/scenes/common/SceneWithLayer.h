#pragma once
// What every screen's createScene() does: an engine scene holding one new screen layer, built
// by the layer's init().

#include <memory>

#include "engine/core/Scene.h"

namespace kiraru::scenes {

template <class ScreenLayer>
std::unique_ptr<stage::Scene> sceneWithLayer() {
    auto scene = stage::Scene::create();
    auto layer = std::make_unique<ScreenLayer>();
    layer->init();
    scene->addChild(std::move(layer));
    return scene;
}

}  // namespace kiraru::scenes
