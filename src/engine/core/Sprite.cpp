/*
 * Builds sprites from an image path, a texture or a sprite frame, and draws each as one rectangle.
 * The setters that change the picture end in setTextureRect, which makes the content size equal to
 * the part shown. draw turns that pixel rectangle into texture coordinates, stretches it over the
 * content size and tints it with the displayed colour and opacity.
 */
#include "engine/core/Sprite.h"

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/TextureCache.h"

namespace stage {

namespace {
std::shared_ptr<Texture2D> loadImage(const std::string& path) {
    Director* d = Director::getInstance();
    return d ? d->getTextureCache().addImage(path) : nullptr;
}
}  // namespace

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

std::unique_ptr<Sprite> Sprite::create() {
    return std::make_unique<Sprite>();
}

std::unique_ptr<Sprite> Sprite::create(const std::string& imagePath) {
    auto s = std::make_unique<Sprite>();
    s->setTexture(imagePath);
    return s;
}

std::unique_ptr<Sprite> Sprite::create(const std::string& imagePath, const Rect& rect) {
    auto s = create(imagePath);
    // Skipped when the image did not load: with a size but no texture the sprite would draw as a
    // plain coloured rectangle.
    if (s->texture_) s->setTextureRect(rect);
    return s;
}

std::unique_ptr<Sprite> Sprite::createWithTexture(std::shared_ptr<Texture2D> texture) {
    auto s = std::make_unique<Sprite>();
    s->setTexture(std::move(texture));
    return s;
}

std::unique_ptr<Sprite> Sprite::createWithTexture(std::shared_ptr<Texture2D> texture,
                                                  const Rect& rect) {
    auto s = createWithTexture(std::move(texture));
    s->setTextureRect(rect);
    return s;
}

std::unique_ptr<Sprite> Sprite::createWithSpriteFrame(const SpriteFrame& frame) {
    auto s = std::make_unique<Sprite>();
    s->setSpriteFrame(frame);
    return s;
}

void Sprite::setTexture(std::shared_ptr<Texture2D> texture) {
    texture_ = std::move(texture);
    imagePath_ = texture_ ? texture_->getPath() : std::string();
    const Size size = texture_ ? texture_->getContentSize() : Size{};
    setTextureRect({0, 0, size.width, size.height});
}

void Sprite::setTexture(const std::string& imagePath) {
    setTexture(loadImage(imagePath));
    // Must follow the call above, which stores the texture's full file path. The path asked for is
    // the cache key, and it is kept even when loading failed.
    imagePath_ = imagePath;
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

void Sprite::setSpriteFrame(const SpriteFrame& frame) {
    // Set directly, since setTexture would take the path from the texture instead of the frame and
    // first show the whole sheet.
    texture_ = frame.texture;
    imagePath_ = frame.imagePath;
    setTextureRect(frame.rect);
}

void Sprite::describe(NodeInfo& info) const {
    if (!imagePath_.empty()) info.image = imagePath_;
}

void Sprite::draw(Renderer& renderer, const Mat4& nodeToWorld) {
    const Size size = getContentSize();
    if (size.width <= 0 || size.height <= 0 || displayedOpacity_ == 0) return;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (texture_) {
        // A texture with no GL name draws nothing. Passing 0 on would submit an untextured
        // rectangle.
        if (!texture_->getName()) return;
        const float tw = static_cast<float>(texture_->getPixelsWide());
        const float th = static_cast<float>(texture_->getPixelsHigh());
        // Pixels 64 to 128 of a texture 256 wide give u from 0.25 to 0.5.
        u0 = rect_.minX() / tw;
        u1 = rect_.maxX() / tw;
        v0 = rect_.minY() / th;
        v1 = rect_.maxY() / th;
    }
    // Swapping the coordinates mirrors the picture and leaves the rectangle where it is.
    if (flipX_) std::swap(u0, u1);
    if (flipY_) std::swap(v0, v1);
    const unsigned a = displayedOpacity_;
    // Colours are multiplied by the opacity: white at opacity 128 becomes 128 in all four
    // channels.
    const Color4B c{static_cast<uint8_t>(displayedColor_.r * a / 255),
                    static_cast<uint8_t>(displayedColor_.g * a / 255),
                    static_cast<uint8_t>(displayedColor_.b * a / 255), static_cast<uint8_t>(a)};
    renderer.submitRect(texture_ ? texture_->getName() : 0, nodeToWorld,
                        {0, 0, size.width, size.height}, u0, v0, u1, v1, c, getGlobalZOrder());
}

bool Sprite::localDrawBounds(Rect& out) const {
    out = {0, 0, getContentSize().width, getContentSize().height};
    return true;
}

}  // namespace stage
