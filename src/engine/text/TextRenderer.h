#pragma once
// Lays out and rasterises label text with FreeType.
//
// Layout: UTF-8 text, "\n" line breaks, wrapping at a maximum line width (at spaces, and
// between the characters of Japanese text), pair kerning from the font's kern table, extra
// letter spacing, left / centre / right alignment of the lines. Characters the label's font
// lacks come from the Japanese fallback font; a character no font has counts as missing.
//
// Rendering: a premultiplied RGBA bitmap, drawn bottom-up as shadow (the silhouette of text
// and outline, offset), outline (the glyphs widened by FreeType's stroker), then the text.
//
// Glyph bitmaps (8-bit coverage) are cached per face, size, glyph and outline width, so a
// label drawn again, or another label in the same font, rasterises nothing new; the cache is
// laid out so an atlas can be packed from it. Its memory is bounded: when a layout starts with
// the cache above its limit, the glyphs used longest ago go until it is down to three quarters
// of it (the glyphs of the layout being made always stay). Not thread-safe: the main thread
// owns it.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/text/FontResolver.h"
#include "engine/text/TextStyle.h"

namespace stage {

// One rasterised glyph: coverage rows, top row first, placed relative to the pen position on
// the baseline (left = pixels right of the pen, top = pixels above the baseline).
struct GlyphImage {
    int left = 0, top = 0, width = 0, height = 0;
    float advance = 0;  // pixels
    std::vector<uint8_t> coverage;
};

struct PlacedGlyph {
    const GlyphImage* fill = nullptr;     // owned by the renderer's glyph cache
    const GlyphImage* outline = nullptr;  // null without an outline
    float x = 0;                          // pen position from the left of the text box
    float baseline = 0;                   // from the top of the text box (y down)
    char32_t codepoint = 0;
    uint32_t glyphIndex = 0;  // 0: no font had this character (drawn as the font's .notdef)
    int line = 0;
};

struct TextLayout {
    // Valid until the renderer's glyph cache is cleared or its next layout.
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> lineWidths;
    float lineHeight = 0;
    float ascender = 0;
    float padding = 0;  // outline width around the text on every side
    // Size of the text box: widest line / all lines, plus the padding on both sides.
    float width = 0, height = 0;
    int missingGlyphs = 0;
};

struct TextBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // premultiplied RGBA, rows top first, width * 4 bytes each
    // The text box (TextLayout::width x height) sits at this offset in the bitmap; the rest
    // is room for the shadow. A node anchors the text box, not the shadow.
    int textX = 0, textY = 0;
    float textWidth = 0, textHeight = 0;
};

class TextRenderer {
  public:
    explicit TextRenderer(FontResolver resolver);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    TextLayout layout(std::string_view utf8, const TextStyle& style);
    TextBitmap render(std::string_view utf8, const TextStyle& style);
    void render(const TextLayout& layout, const TextStyle& style, TextBitmap& out);

    size_t cachedGlyphCount() const;
    // Bytes the cached glyphs take (their coverage and bookkeeping).
    size_t glyphCacheBytes() const;
    void setGlyphCacheLimit(size_t bytes);
    static constexpr size_t kDefaultGlyphCacheLimit = size_t(16) << 20;
    void clearGlyphCache();

    FontResolver& resolver();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One label's last rendering: re-renders only when the text or the style changed.
class CachedText {
  public:
    // Returns the bitmap for (text, style); `rendered` tells whether this call drew it.
    const TextBitmap& update(TextRenderer& renderer, std::string_view text, const TextStyle& style,
                             bool* rendered = nullptr);
    const TextBitmap& bitmap() const { return bitmap_; }
    uint64_t key() const { return key_; }

  private:
    uint64_t key_ = 0;
    bool valid_ = false;
    TextBitmap bitmap_;
};

}  // namespace stage
