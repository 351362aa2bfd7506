#pragma once
// Scenes (the root of a screen) and layers (full-screen containers). Both
// take the director's visible size and put their corner at their position.

#include <memory>

#include "engine/core/Node.h"

namespace stage {

class Scene : public Node {
  public:
    Scene();
    static std::unique_ptr<Scene> create() { return std::make_unique<Scene>(); }
    const char* typeName() const override { return "Scene"; }
};

class Layer : public Node {
  public:
    Layer();
    static std::unique_ptr<Layer> create() { return std::make_unique<Layer>(); }
    const char* typeName() const override { return "Layer"; }
};

// A layer filled with one colour.
class LayerColor : public Layer {
  public:
    explicit LayerColor(Color4B color);
    static std::unique_ptr<LayerColor> create(Color4B color) {
        return std::make_unique<LayerColor>(color);
    }
    void draw(Renderer& renderer, const Mat4& nodeToWorld) override;
    bool localDrawBounds(Rect& out) const override;
    const char* typeName() const override { return "LayerColor"; }
};

}  // namespace stage
