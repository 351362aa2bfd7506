/*
 * Separates measuring from drawing. Setters that can change the box call relayout(), which asks
 * the shared text renderer for the size; setters for colour, shadow and alignment only edit the
 * style. draw() goes through updateTexture(), which compares a key made from text and style with
 * that of the last rendering to decide whether a new bitmap is due. The bitmap's offsets and size
 * are stored then, and draw() uses them to place it around the text box.
 */
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/image/Image.h"
#include "engine/text/TextRenderer.h"
#include "engine/ui/TextService.h"

namespace stage {

namespace {
Rgba8 toRgba(Color4B c) {
    return {c.r, c.g, c.b, c.a};
}
Color4B toColor(Rgba8 c) {
    return {c.r, c.g, c.b, c.a};
}
}  // namespace

Label::Label() {
    setAnchorPoint({0.5f, 0.5f});
    style_.size = 12;
}

Label::~Label() = default;

std::unique_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& font,
                                            float size, float maxLineWidth, TextAlign align) {
    // Writes the fields directly instead of using the setters, so the text is laid out once, not
    // once for each property.
    auto label = std::make_unique<Label>();
    label->style_.font = font;
    label->style_.size = size;
    label->style_.maxLineWidth = maxLineWidth;
    label->style_.align = align;
    label->text_ = text;
    label->relayout();
    return label;
}

void Label::relayout() {
    // Empty text has a zero size whatever the font or outline. EditBox relies on this: with no
    // text its caret stands right at the inset.
    if (text_.empty()) {
        missing_ = 0;
        setContentSize({0, 0});
        return;
    }
    const TextLayout layout = TextService::renderer().layout(text_, style_);
    missing_ = layout.missingGlyphs;
    setContentSize({layout.width, layout.height});
}

void Label::setString(const std::string& text) {
    // EditBox sets all its labels again on each refresh; this test limits the layout work to the
    // one that changed.
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontFile(const std::string& font) {
    if (font == style_.font) return;
    style_.font = font;
    relayout();
}

void Label::setFontSize(float size) {
    if (size == style_.size) return;
    style_.size = size;
    relayout();
}

void Label::setTextColor(Color4B color) {
    style_.color = toRgba(color);  // no new layout: the colour changes no size
}

Color4B Label::getTextColor() const {
    return toColor(style_.color);
}

void Label::enableOutline(Color4B color, float width) {
    // Stored before the width is compared, so a change of colour alone is kept although it needs
    // no layout. A negative width counts as 0.
    style_.outlineColor = toRgba(color);
    const float w = width > 0 ? width : 0;
    if (w == style_.outlineWidth) return;
    style_.outlineWidth = w;
    relayout();
}

Color4B Label::getOutlineColor() const {
    return toColor(style_.outlineColor);
}

void Label::enableShadow(Color4B color, Size offset) {
    // The content size leaves the shadow out, so there is nothing to lay out again;
    // localDrawBounds() reads the offset when it is asked.
    style_.shadow = true;
    style_.shadowColor = toRgba(color);
    style_.shadowOffsetX = offset.width;
    style_.shadowOffsetY = offset.height;
}

void Label::disableShadow() {
    style_.shadow = false;
}

void Label::setAdditionalKerning(float spacing) {
    if (spacing == style_.letterSpacing) return;
    style_.letterSpacing = spacing;
    relayout();
}

void Label::setMaxLineWidth(float width) {
    if (width == style_.maxLineWidth) return;
    style_.maxLineWidth = width;
    relayout();
}

void Label::setHorizontalAlignment(TextAlign align) {
    style_.align = align;
}

const std::shared_ptr<Texture2D>& Label::updateTexture() {
    const uint64_t key = textKey(text_, style_);
    // The flag is needed because renderedKey_ starts at 0, which alone could not be told from a
    // real key of 0.
    if (hasRendered_ && key == renderedKey_) return texture_;
    hasRendered_ = true;
    // Recorded before the early returns, so a text that yields no bitmap is also remembered and
    // not rendered again at each draw.
    renderedKey_ = key;
    if (text_.empty()) {
        texture_.reset();
        return texture_;
    }
    TextRenderer& tr = TextService::renderer();
    TextBitmap bitmap;
    // Laid out anew because relayout() keeps only the size and the count of missing glyphs, not
    // the layout itself.
    tr.render(tr.layout(text_, style_), style_, bitmap);
    ++renders_;
    bitmapLeft_ = static_cast<float>(bitmap.textX);
    bitmapTop_ = static_cast<float>(bitmap.textY);
    bitmapWidth_ = static_cast<float>(bitmap.width);
    bitmapHeight_ = static_cast<float>(bitmap.height);
    if (bitmap.width <= 0 || bitmap.height <= 0) {
        texture_.reset();
        return texture_;
    }
    image::Image img{bitmap.width, bitmap.height, std::move(bitmap.pixels)};
    // A bitmap of the same size goes into the existing texture; another size needs a new one.
    if (texture_ && texture_->getPixelsWide() == img.width &&
        texture_->getPixelsHigh() == img.height) {
        texture_->update(std::move(img));
    } else if (Director* d = Director::getInstance()) {
        texture_ = d->getTextureCache().createTexture(std::move(img));
    }
    return texture_;
}

void Label::draw(Renderer& renderer, const Mat4& nodeToWorld) {
    if (text_.empty() || displayedOpacity_ == 0) return;
    const std::shared_ptr<Texture2D>& tex = updateTexture();
    if (!tex || !tex->getName()) return;
    // The bitmap's top-left corner lies bitmapLeft_ left of and bitmapTop_ above the text
    // box's top-left; node space has y up with the box at (0, 0, size).
    const Size box = getContentSize();
    // With offsets of 3 left and 2 above, a box 20 high and a bitmap 26 high, the rectangle starts
    // at x = -3 and reaches from y = 22 down to -4.
    const float x0 = -bitmapLeft_;
    const float top = box.height + bitmapTop_;
    const Rect rect{x0, top - bitmapHeight_, bitmapWidth_, bitmapHeight_};
    // The colour is premultiplied by the opacity: a channel of 200 at opacity 128 becomes 200 *
    // 128 / 255 = 100, rounded down.
    const unsigned a = displayedOpacity_;
    const Color4B c{static_cast<uint8_t>(displayedColor_.r * a / 255),
                    static_cast<uint8_t>(displayedColor_.g * a / 255),
                    static_cast<uint8_t>(displayedColor_.b * a / 255), static_cast<uint8_t>(a)};
    renderer.submitRect(tex->getName(), nodeToWorld, rect, 0, 0, 1, 1, c, getGlobalZOrder());
}

// Known before the bitmap exists, so a label outside the view is neither drawn nor rendered:
// the text box stretched by the shadow's offset, and a pixel more for the bitmap's rounding.
bool Label::localDrawBounds(Rect& out) const {
    const Size box = getContentSize();
    const float dx = style_.shadow ? style_.shadowOffsetX : 0;
    const float dy = style_.shadow ? style_.shadowOffsetY : 0;
    // A negative offset moves the origin, and either sign widens the box. A 100 by 20 box with
    // shadow (4, -4) gives origin (-1, -5) and size 106 by 26; the 2 is one pixel on each side.
    out = {std::min(0.0f, dx) - 1, std::min(0.0f, dy) - 1, box.width + std::abs(dx) + 2,
           box.height + std::abs(dy) + 2};
    return true;
}

void Label::describe(NodeInfo& info) const {
    info.text = text_;
}

}  // namespace stage
