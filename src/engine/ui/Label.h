#pragma once
// A TrueType text node: FreeType text with outline, shadow, extra letter spacing, wrapping at a
// maximum line width, alignment of its lines, several lines ("\n") and UTF-8 throughout.
//
// The content size is the text box (lines plus the outline on every side); the anchor point
// (middle by default) places that box; a shadow reaches outside it. Every setter lays the text
// out again so the size is right at once (glyphs come from the shared cache), but the bitmap
// is rendered and uploaded only when the node is drawn and only when text or style changed.
// The texture keeps a copy of its pixels, so it is rebuilt with all others when the GL context
// is recreated (before "event_renderer_recreated" is sent).
//
// setColor() tints the whole label (text, outline and shadow) on top of the text colour.

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Texture2D.h"
#include "engine/text/TextStyle.h"

namespace stage {

class Label : public Node {
  public:
    Label();
    ~Label() override;

    // Size in pixels per em; maxLineWidth 0 never wraps.
    static std::unique_ptr<Label> createWithTTF(const std::string& text, const std::string& font,
                                                float size, float maxLineWidth = 0,
                                                TextAlign align = TextAlign::Left);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void setFontFile(const std::string& font);
    void setFontSize(float size);
    void setTextColor(Color4B color);
    Color4B getTextColor() const;
    // width in pixels; 0 removes the outline.
    void enableOutline(Color4B color, float width);
    void disableOutline() { enableOutline(getOutlineColor(), 0); }
    Color4B getOutlineColor() const;
    // offset in the node's space, y up: (4, -4) is right of and below the text.
    void enableShadow(Color4B color, Size offset);
    void disableShadow();
    // Extra pixels between neighbouring characters.
    void setAdditionalKerning(float spacing);
    float getAdditionalKerning() const { return style_.letterSpacing; }
    void setMaxLineWidth(float width);
    void setHorizontalAlignment(TextAlign align);

    const TextStyle& getStyle() const { return style_; }
    // Glyphs no font had in the current text (drawn as the font's missing-glyph box).
    int getMissingGlyphCount() const { return missing_; }
    // How many times this label rendered its bitmap (tests, benchmarks).
    int renderCount() const { return renders_; }
    // Renders now if needed (otherwise done at the next draw). The texture afterwards.
    const std::shared_ptr<Texture2D>& updateTexture();

    void draw(Renderer& renderer, const Mat4& nodeToWorld) override;
    bool localDrawBounds(Rect& out) const override;
    const char* typeName() const override { return "Label"; }
    void describe(NodeInfo& info) const override;

  private:
    void relayout();

    std::string text_;
    TextStyle style_;
    int missing_ = 0;
    int renders_ = 0;
    uint64_t renderedKey_ = 0;
    bool hasRendered_ = false;
    std::shared_ptr<Texture2D> texture_;
    // Where the bitmap sits relative to the text box: bitmap pixels left of and above it.
    float bitmapLeft_ = 0, bitmapTop_ = 0;
    float bitmapWidth_ = 0, bitmapHeight_ = 0;
};

}  // namespace stage
