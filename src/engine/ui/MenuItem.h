#pragma once
// Menu items: nodes a Menu turns taps into callbacks for.
//
// An item is enabled or disabled; while a finger holds it it is "selected" (screens poll this
// for buttons that act while held). The callback runs when a finger that went down on the item
// is lifted on it.
//
// MenuItemImage shows one of three images: normal, selected (pressed) and disabled (the normal
// image when none was given). Each can be swapped at run time; the content size follows the
// normal image. setColor() tints the pictures.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Node.h"

namespace stage {

class Sprite;

class MenuItem : public Node {
  public:
    using Callback = std::function<void(MenuItem*)>;

    MenuItem();
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }

    // The item's rectangle in its parent's space.
    Rect rect() const { return getBoundingBox(); }

    const char* typeName() const override { return "MenuItem"; }
    void describe(NodeInfo& info) const override;

  protected:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

class MenuItemImage : public MenuItem {
  public:
    static std::unique_ptr<MenuItemImage> create(const std::string& normalImage,
                                                 const std::string& selectedImage,
                                                 Callback callback = {});
    static std::unique_ptr<MenuItemImage> create(const std::string& normalImage,
                                                 const std::string& selectedImage,
                                                 const std::string& disabledImage,
                                                 Callback callback = {});

    void setNormalImage(const std::string& path);
    void setSelectedImage(const std::string& path);
    void setDisabledImage(const std::string& path);
    const std::string& getNormalImage() const { return normalPath_; }
    const std::string& getSelectedImage() const { return selectedPath_; }
    // The image on screen now.
    const std::string& getShownImage() const;

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    const char* typeName() const override { return "MenuItemImage"; }
    void describe(NodeInfo& info) const override;

  private:
    Sprite* setImage(Sprite*& slot, std::string& pathSlot, const std::string& path);
    void updateShown();

    Sprite* normal_ = nullptr;
    Sprite* selectedSprite_ = nullptr;
    Sprite* disabled_ = nullptr;
    std::string normalPath_, selectedPath_, disabledPath_;
};

}  // namespace stage
