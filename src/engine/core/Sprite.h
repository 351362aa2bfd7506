#pragma once
// A textured rectangle: a texture (or none: an untextured colour rectangle)
// and the part of it shown, in texture pixels with the origin at the top
// left. The content size is the rectangle's size; the anchor is the middle.
// A missing image gives an empty sprite (size 0, nothing drawn) and one
// log line from the texture cache.

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/SpriteFrame.h"
#include "engine/core/Texture2D.h"

namespace stage {

class Sprite : public Node {
  public:
    Sprite();
    // Untextured: give it a size with setTextureRect and a colour.
    static std::unique_ptr<Sprite> create();
    static std::unique_ptr<Sprite> create(const std::string& imagePath);
    static std::unique_ptr<Sprite> create(const std::string& imagePath, const Rect& rect);
    static std::unique_ptr<Sprite> createWithTexture(std::shared_ptr<Texture2D> texture);
    static std::unique_ptr<Sprite> createWithTexture(std::shared_ptr<Texture2D> texture,
                                                     const Rect& rect);
    static std::unique_ptr<Sprite> createWithSpriteFrame(const SpriteFrame& frame);

    // Shows the whole of the new texture (the content size follows it).
    void setTexture(std::shared_ptr<Texture2D> texture);
    void setTexture(const std::string& imagePath);
    const std::shared_ptr<Texture2D>& getTexture() const { return texture_; }
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }
    void setSpriteFrame(const SpriteFrame& frame);
    void setFlippedX(bool f) { flipX_ = f; }
    void setFlippedY(bool f) { flipY_ = f; }
    // The key the image was loaded by (dump, cache removal).
    const std::string& getImagePath() const { return imagePath_; }

    void draw(Renderer& renderer, const Mat4& nodeToWorld) override;
    bool localDrawBounds(Rect& out) const override;
    const char* typeName() const override { return "Sprite"; }
    void describe(NodeInfo& info) const override;

  private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    std::string imagePath_;
    bool flipX_ = false, flipY_ = false;
};

}  // namespace stage
