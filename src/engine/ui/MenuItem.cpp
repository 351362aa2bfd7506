/*
 * Holds a button's enabled and held flags and runs its callback; the image variant shows these
 * flags by switching between up to three child sprites. Menu drives it through selected(),
 * unselected() and activate(). Each change of a flag or picture in the image variant ends in
 * updateShown(), which asks getShownImage() for the choice and hides the other sprites.
 */
#include "engine/ui/MenuItem.h"

#include "engine/core/Sprite.h"

namespace stage {

MenuItem::MenuItem() {
    setAnchorPoint({0.5f, 0.5f});
    // A tinted button tints its pictures (the weekday buttons turn grey or white).
    setCascadeColorEnabled(true);
}

void MenuItem::activate() {
    // A disabled item or one without a callback ignores the call.
    if (enabled_ && callback_) callback_(this);
}

void MenuItem::selected() {
    selected_ = true;
}

void MenuItem::unselected() {
    selected_ = false;
}

void MenuItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Disabling ends the held state too, so the item does not look pressed when it is enabled
    // again.
    if (!enabled) selected_ = false;
}

void MenuItem::describe(NodeInfo& info) const {
    info.enabled = enabled_;
}

std::unique_ptr<MenuItemImage> MenuItemImage::create(const std::string& normalImage,
                                                     const std::string& selectedImage,
                                                     Callback callback) {
    // The empty path means no disabled picture, so the item shows its normal one when disabled.
    return create(normalImage, selectedImage, std::string(), std::move(callback));
}

std::unique_ptr<MenuItemImage> MenuItemImage::create(const std::string& normalImage,
                                                     const std::string& selectedImage,
                                                     const std::string& disabledImage,
                                                     Callback callback) {
    auto item = std::make_unique<MenuItemImage>();
    item->setNormalImage(normalImage);
    item->setSelectedImage(selectedImage);
    item->setDisabledImage(disabledImage);
    item->setCallback(std::move(callback));
    return item;
}

// The sprite pointer and path are passed by reference, so one routine serves all three pictures.
// An empty path removes the sprite; otherwise an existing sprite is reused with the new texture.
Sprite* MenuItemImage::setImage(Sprite*& slot, std::string& pathSlot, const std::string& path) {
    pathSlot = path;
    if (path.empty()) {
        if (slot) removeChild(slot);
        slot = nullptr;
        return nullptr;
    }
    if (slot) {
        slot->setTexture(path);
    } else {
        auto sprite = Sprite::create(path);
        // Puts the picture's corner on the item's own corner, so it fills the area that touches
        // are tested against.
        sprite->setAnchorPoint({0, 0});
        slot = addChild(std::move(sprite));
    }
    return slot;
}

void MenuItemImage::setNormalImage(const std::string& path) {
    setImage(normal_, normalPath_, path);
    // The normal picture alone sets the size, and so the touch area; without one the size is zero.
    setContentSize(normal_ ? normal_->getContentSize() : Size{});
    updateShown();
}

void MenuItemImage::setSelectedImage(const std::string& path) {
    setImage(selectedSprite_, selectedPath_, path);
    updateShown();
}

void MenuItemImage::setDisabledImage(const std::string& path) {
    setImage(disabled_, disabledPath_, path);
    updateShown();
}

const std::string& MenuItemImage::getShownImage() const {
    // Disabled comes before held, and a state without its own picture falls back to the normal
    // path.
    if (!enabled_ && disabled_) return disabledPath_;
    if (enabled_ && selected_ && selectedSprite_) return selectedPath_;
    return normalPath_;
}

void MenuItemImage::updateShown() {
    const std::string& shown = getShownImage();
    // Compares addresses, not text: if the normal and selected pictures share one path, equal
    // strings would make both sprites visible.
    if (normal_) normal_->setVisible(&shown == &normalPath_);
    if (selectedSprite_) selectedSprite_->setVisible(&shown == &selectedPath_);
    if (disabled_) disabled_->setVisible(&shown == &disabledPath_);
}

void MenuItemImage::selected() {
    // The flag must change first, because updateShown() picks the picture from it.
    MenuItem::selected();
    updateShown();
}

void MenuItemImage::unselected() {
    MenuItem::unselected();
    updateShown();
}

void MenuItemImage::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateShown();
}

void MenuItemImage::describe(NodeInfo& info) const {
    MenuItem::describe(info);
    info.image = getShownImage();
}

}  // namespace stage
