// Layout metrics, wrapping, spacing, alignment, Japanese coverage and the rendered colours.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TextFixture.h"
#include "engine/text/TextRenderer.h"

using stage::Rgba8;
using stage::TextAlign;
using stage::TextLayout;
using stage::TextStyle;

namespace {

// GoogleTest builds a new fixture for each test, so every test has its own renderer, and neither
// cached glyphs nor a changed cache limit carry over to the next.
class TextRendererTest : public ::testing::Test {
  protected:
    std::unique_ptr<stage::TextRenderer> renderer_ = text_test::makeRenderer();

    TextLayout layout(const std::string& text, const TextStyle& style = {}) {
        return renderer_->layout(text, style);
    }
    static int lineCount(const TextLayout& l) { return static_cast<int>(l.lineWidths.size()); }
};

TextStyle sized(float size) {
    TextStyle s;
    s.size = size;
    return s;
}

// Channels are widened to int so that they compare as plain numbers.
struct Pixel {
    int r, g, b, a;
};

// Rows are packed without padding, top row first, four bytes to a pixel: in a bitmap 10 wide,
// pixel (2, 1) starts at byte (1 * 10 + 2) * 4 = 48. There is no bounds check, so x and y must lie
// inside the bitmap.
Pixel at(const stage::TextBitmap& b, int x, int y) {
    const uint8_t* p = &b.pixels[(static_cast<size_t>(y) * b.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Centroid of the pixels matching a predicate, and their count.
struct Blob {
    // These hold coordinate sums while find() scans and become the mean at its end.
    double x = 0, y = 0;
    int count = 0;
};
Blob find(const stage::TextBitmap& b, const std::function<bool(Pixel)>& match) {
    Blob blob;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (match(at(b, x, y))) {
                blob.x += x;
                blob.y += y;
                ++blob.count;
            }
        }
    }
    // Without a match the centre stays at 0, 0 instead of dividing by zero; callers check count to
    // tell the cases apart.
    if (blob.count) {
        blob.x /= blob.count;
        blob.y /= blob.count;
    }
    return blob;
}

}  // namespace

TEST_F(TextRendererTest, MetricsGrowWithTextSizeAndLines) {
    TextLayout one = layout("Kiraru", sized(40));
    ASSERT_GT(one.width, 0);
    EXPECT_EQ(lineCount(one), 1);
    EXPECT_FLOAT_EQ(one.height, one.lineHeight);
    EXPECT_GT(one.lineHeight, 40 * 0.9f);
    EXPECT_LT(one.lineHeight, 40 * 2.0f);

    TextLayout big = layout("Kiraru", sized(80));
    EXPECT_NEAR(big.width / one.width, 2.0, 0.15);

    TextLayout longer = layout("Kiraru Kiraru", sized(40));
    EXPECT_GT(longer.width, 1.9f * one.width);

    // The empty middle line has no width but still takes a full line of height.
    TextLayout three = layout("Kiraru\n\nsora", sized(40));
    EXPECT_EQ(lineCount(three), 3);
    EXPECT_FLOAT_EQ(three.height, 3 * three.lineHeight);
    EXPECT_FLOAT_EQ(three.lineWidths[1], 0);
    EXPECT_FLOAT_EQ(three.width, std::max(three.lineWidths[0], three.lineWidths[2]));

    // Empty text has no box at all, not one empty line, and renders to a bitmap without pixels.
    TextLayout empty = layout("", sized(40));
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    stage::TextBitmap none = renderer_->render("", sized(40));
    EXPECT_EQ(none.width, 0);
    EXPECT_TRUE(none.pixels.empty());

    // An outline pads the box on every side.
    TextStyle outlined = sized(40);
    outlined.outlineWidth = 6;
    TextLayout padded = layout("Kiraru", outlined);
    // 6 on the left plus 6 on the right makes 12, added once for the box and not for each
    // character; the height grows the same way.
    EXPECT_FLOAT_EQ(padded.width, one.width + 12);
    EXPECT_FLOAT_EQ(padded.height, one.height + 12);
}

TEST_F(TextRendererTest, LetterSpacingWidensBetweenCharacters) {
    struct Case {
        const char* text;
        // Spacing goes between neighbours and not after the last character: four letters have 3
        // gaps, 3 * 16 = 48 wider, and a single letter stays as it was.
        int gaps;
    } cases[] = {{"ABCD", 3}, {"バージョン:", 5}, {"A", 0}};
    for (const Case& c : cases) {
        TextStyle plain = sized(20);
        TextStyle spaced = plain;
        spaced.letterSpacing = 16;
        // Subtracting the plain width cancels the glyphs' own widths and leaves just the added
        // spacing.
        EXPECT_NEAR(layout(c.text, spaced).width - layout(c.text, plain).width, 16.0f * c.gaps,
                    0.01)
            << c.text;
    }
}

TEST_F(TextRendererTest, WrapsAtSpacesAndBetweenJapaneseCharacters) {
    TextStyle s = sized(30);
    const float word = layout("hello", s).width;
    // The 2 spare units absorb rounding, so the first two words fit on one line, but they are far
    // too little for the third.
    s.maxLineWidth = layout("hello world", s).width + 2;
    TextLayout latin = layout("hello world hello", s);
    ASSERT_EQ(lineCount(latin), 2);
    EXPECT_FLOAT_EQ(latin.lineWidths[1], word);  // the break ate the space
    for (float w : latin.lineWidths) EXPECT_LE(w, s.maxLineWidth);

    // Twenty kana at one em each, five to a line.
    TextStyle j = sized(30);
    const float kana = layout("あ", j).width;
    // The spare unit lets five kana fit despite rounding without making room for a sixth, so 20 /
    // 5 gives exactly 4 lines.
    j.maxLineWidth = kana * 5 + 1;
    TextLayout japanese = layout("あいうえおかきくけこさしすせそたちつてと", j);
    EXPECT_EQ(lineCount(japanese), 4);
    for (float w : japanese.lineWidths) EXPECT_LE(w, j.maxLineWidth);

    // "。" may not start a line: it stays with the sentence and the line before gets shorter.
    TextLayout kinsoku = layout("あいうえお。か", j);
    ASSERT_EQ(lineCount(kinsoku), 2);
    EXPECT_EQ(kinsoku.glyphs[4].line, 1);  // "お" moved down with its "。"
    EXPECT_EQ(kinsoku.glyphs[5].codepoint, U'。');
    EXPECT_EQ(kinsoku.glyphs[5].line, 1);

    // A word wider than the line is cut between letters rather than overflowing.
    TextStyle narrow = sized(30);
    // Ten letters are about two words wide and a line holds 0.6 of a word, so 2 / 0.6 = 3.3 lines'
    // worth of text needs at least three lines.
    narrow.maxLineWidth = word * 0.6f;
    TextLayout cut = layout("hellohello", narrow);
    EXPECT_GE(lineCount(cut), 3);
    for (float w : cut.lineWidths) EXPECT_LE(w, narrow.maxLineWidth);

    // Without a maximum nothing wraps.
    EXPECT_EQ(lineCount(layout("あいうえおかきくけこさしすせそたちつてと", sized(30))), 1);
}

TEST_F(TextRendererTest, AlignsShorterLinesInTheBox) {
    struct Case {
        TextAlign align;
        float factor;
    } cases[] = {{TextAlign::Left, 0}, {TextAlign::Center, 0.5f}, {TextAlign::Right, 1}};
    for (const Case& c : cases) {
        TextStyle s = sized(25);
        s.align = c.align;
        TextLayout l = layout("キラル\nいつもの衣装", s);
        ASSERT_EQ(lineCount(l), 2);
        // The second line is the wider one and sets the box width; slack is what the first line
        // leaves free. Left puts none of it before the text, Center half and Right all of it.
        const float slack = l.lineWidths[1] - l.lineWidths[0];
        ASSERT_GT(slack, 0);
        EXPECT_NEAR(l.glyphs[0].x, c.factor * slack, 0.01) << static_cast<int>(c.align);
        // The line feed places no glyph, so glyph 3 is the first of the second line. As the widest
        // line it starts at 0 under each alignment.
        EXPECT_NEAR(l.glyphs[3].x, 0, 0.01);
    }
}

TEST_F(TextRendererTest, JapaneseDrawsInEveryFontWithoutMissingGlyphs) {
    const char* fonts[] = {"fonts/JKG-M_3.ttf", "fonts/Changa-Medium.ttf", "fonts/MMCedar.ttf",
                           "fonts/hiraginoMaru5ProW4.otf", "fonts/NotInTheTable.ttf"};
    const std::string text = "たっぷすたーと！ろーでぃんぐ……バージョン:1.0 衣装「　」だよ。";
    for (const char* font : fonts) {
        TextStyle s = sized(40);
        s.font = font;
        TextLayout l = layout(text, s);
        EXPECT_EQ(l.missingGlyphs, 0) << font;
        for (const stage::PlacedGlyph& g : l.glyphs) {
            EXPECT_NE(g.glyphIndex, 0u) << font << " U+" << std::hex << uint32_t(g.codepoint);
            // The ASCII space and the full-width one may have an empty fill; any other character
            // must have a bitmap with some area.
            if (g.codepoint != U' ' && g.codepoint != U'　') {
                EXPECT_GT(g.fill->width * g.fill->height, 0) << font;
            }
        }
    }
    // A character no installed font has is counted, and still lays out.
    TextLayout odd = layout("a\U0010FFFDb", sized(40));
    EXPECT_EQ(odd.missingGlyphs, 1);
    EXPECT_EQ(odd.glyphs.size(), 3u);
}

TEST_F(TextRendererTest, OutlineAndShadowAppearInTheirColours) {
    TextStyle s = sized(60);
    s.color = {255, 0, 0, 255};
    s.outlineWidth = 5;
    s.outlineColor = {0, 0, 255, 255};
    s.shadow = true;
    s.shadowColor = {0, 255, 0, 255};
    s.shadowOffsetX = 8;
    s.shadowOffsetY = -8;  // right and down
    stage::TextBitmap b = renderer_->render("HE", s);
    ASSERT_GT(b.width, 0);
    // The shadow adds its offset of 8 on the right and 8 at the bottom to the rounded-up text box.
    // Nothing sticks out to the left or above, so the text box stays at 0, 0.
    EXPECT_EQ(b.width, static_cast<int>(std::ceil(b.textWidth)) + 8);
    EXPECT_EQ(b.height, static_cast<int>(std::ceil(b.textHeight)) + 8);
    EXPECT_EQ(b.textX, 0);
    EXPECT_EQ(b.textY, 0);

    auto solid = [](int r, int g, int bl) {
        // The colours are captured by value because the returned predicate outlives this call.
        // Asking for alpha 255 and an exact colour leaves out smoothed edges, where colours mix.
        return [=](Pixel p) { return p.a == 255 && p.r == r && p.g == g && p.b == bl; };
    };
    Blob fill = find(b, solid(255, 0, 0));
    Blob outline = find(b, solid(0, 0, 255));
    Blob shadow = find(b, solid(0, 255, 0));
    EXPECT_GT(fill.count, 100);
    EXPECT_GT(outline.count, 100);
    EXPECT_GT(shadow.count, 50);
    EXPECT_GT(shadow.x, fill.x + 2);  // the shadow peeks out right of and below the text
    EXPECT_GT(shadow.y, fill.y + 2);

    // Premultiplied: no channel exceeds alpha.
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            Pixel p = at(b, x, y);
            ASSERT_TRUE(p.r <= p.a && p.g <= p.a && p.b <= p.a) << x << "," << y;
        }
    }

    // Without outline and shadow only the text colour is there.
    TextStyle plain = sized(60);
    plain.color = {255, 0, 0, 255};
    stage::TextBitmap p = renderer_->render("HE", plain);
    // The test is for any trace of green or blue, so even a faint edge pixel of a stray outline or
    // shadow would be counted.
    EXPECT_EQ(find(p, [](Pixel q) { return q.b > 0 || q.g > 0; }).count, 0);
    EXPECT_GT(find(p, solid(255, 0, 0)).count, 100);

    // A shadow to the upper left moves the text box inside the bitmap instead.
    TextStyle up = plain;
    up.shadow = true;
    up.shadowOffsetX = -3;
    up.shadowOffsetY = 4;
    stage::TextBitmap u = renderer_->render("HE", up);
    // The shadow reaches 3 to the left and 4 up, since a positive y offset points up, so the text
    // box starts at column 3, row 4.
    EXPECT_EQ(u.textX, 3);
    EXPECT_EQ(u.textY, 4);
}

TEST_F(TextRendererTest, TranslucentShadowBlendsUnderTheText) {
    TextStyle s = sized(60);
    s.shadow = true;
    s.shadowColor = {0, 0, 0, 50};  // the clock labels' shadow
    s.shadowOffsetX = 4;
    s.shadowOffsetY = -4;
    stage::TextBitmap b = renderer_->render("8", s);
    // Black at alpha 50 premultiplies to (0, 0, 0, 50). A faint edge of the text itself would have
    // some red, so r == 0 picks out shadow with no text over it.
    Blob faint = find(b, [](Pixel p) { return p.a == 50 && p.r == 0; });
    EXPECT_GT(faint.count, 20);
    EXPECT_GT(find(b, [](Pixel p) { return p.a == 255 && p.r == 255; }).count, 50);
}

TEST_F(TextRendererTest, KeyAndCacheRedrawOnlyOnChange) {
    const TextStyle base;
    const uint64_t k = stage::textKey("abc", base);
    // A style built separately with equal values gives the same key, so the key depends on the
    // contents and not on the object.
    EXPECT_EQ(k, stage::textKey("abc", TextStyle{}));
    // Each entry changes one field away from its default, so a field left out of the key shows up
    // as an equal key and, in CachedText, as a stale label. A new style field that affects drawing
    // needs an entry here.
    std::function<void(TextStyle&)> changes[] = {
        [](TextStyle& s) { s.font = "fonts/MMCedar.ttf"; },
        [](TextStyle& s) { s.size = 25; },
        [](TextStyle& s) { s.color.g = 0; },
        [](TextStyle& s) { s.outlineWidth = 1; },
        [](TextStyle& s) { s.outlineColor.r = 1; },
        [](TextStyle& s) { s.shadow = true; },
        [](TextStyle& s) { s.shadowColor.a = 50; },
        [](TextStyle& s) { s.shadowOffsetX = 4; },
        [](TextStyle& s) { s.shadowOffsetY = -4; },
        [](TextStyle& s) { s.letterSpacing = 3; },
        [](TextStyle& s) { s.maxLineWidth = 500; },
        [](TextStyle& s) { s.align = TextAlign::Center; },
    };
    for (auto& change : changes) {
        TextStyle s = base;
        change(s);
        EXPECT_NE(stage::textKey("abc", s), k);
    }
    EXPECT_NE(stage::textKey("abd", base), k);

    stage::CachedText label;
    bool drawn = false;
    label.update(*renderer_, "11:11", base, &drawn);
    EXPECT_TRUE(drawn);
    // The width is copied now because later updates replace the bitmap.
    const int width = label.bitmap().width;
    label.update(*renderer_, "11:11", base, &drawn);
    EXPECT_FALSE(drawn);
    label.update(*renderer_, "11:12", base, &drawn);
    EXPECT_TRUE(drawn);
    TextStyle spaced = base;
    spaced.letterSpacing = 14;
    // The text stays the same here, so the style alone has to trigger the redraw.
    label.update(*renderer_, "11:12", spaced, &drawn);
    EXPECT_TRUE(drawn);
    EXPECT_GT(label.bitmap().width, width);
}

TEST_F(TextRendererTest, GlyphsAreCachedPerSizeAndOutline) {
    renderer_->clearGlyphCache();
    layout("abab", sized(30));
    // Four characters but two distinct glyphs; layout alone fills the cache, without any
    // rendering.
    EXPECT_EQ(renderer_->cachedGlyphCount(), 2u);
    layout("ba", sized(30));
    EXPECT_EQ(renderer_->cachedGlyphCount(), 2u);
    layout("ab", sized(31));
    // Size is part of a glyph's identity: a and b at 31 join a and b at 30, 2 + 2 = 4.
    EXPECT_EQ(renderer_->cachedGlyphCount(), 4u);
    TextStyle outlined = sized(30);
    outlined.outlineWidth = 4;
    layout("ab", outlined);
    EXPECT_EQ(renderer_->cachedGlyphCount(), 6u);  // the outlined shapes join the plain ones
}

TEST_F(TextRendererTest, GlyphCacheOverItsLimitDropsTheGlyphsUsedLongestAgo) {
    renderer_->clearGlyphCache();
    const TextStyle style = sized(40);
    // Kept as the reference for the glyphs redrawn after eviction at the end of the test.
    const stage::TextBitmap first = renderer_->render("abc", style);
    const size_t abc = renderer_->glyphCacheBytes();
    layout("xyz", style);
    layout("abc", style);  // a, b, c used more recently than x, y, z
    ASSERT_EQ(renderer_->cachedGlyphCount(), 6u);
    const size_t both = renderer_->glyphCacheBytes();
    EXPECT_GT(both, abc);

    // Under the limit nothing goes; above it the next layout drops the oldest glyphs (some of
    // x, y, z) down to three quarters of the limit, and the newer ones stay cached.
    renderer_->setGlyphCacheLimit(both);
    // The cache is exactly at its limit and a is already in it, so nothing is added and nothing
    // has to go.
    layout("a", style);
    EXPECT_EQ(renderer_->cachedGlyphCount(), 6u);
    // One byte less puts the cache over its limit, so the next layout has to evict.
    renderer_->setGlyphCacheLimit(both - 1);
    layout("q", style);
    EXPECT_LE(renderer_->glyphCacheBytes(), both);
    const size_t left = renderer_->cachedGlyphCount();
    // At least a, b, c and the new q remain, hence 4. Fewer than the 7 there would be without
    // eviction means that at least one of x, y, z has gone.
    EXPECT_GE(left, 4u);
    EXPECT_LT(left, 7u);
    layout("abc", style);
    EXPECT_EQ(renderer_->cachedGlyphCount(), left);  // nothing rasterised anew

    // An evicted glyph comes back drawn as before, and a tiny limit still draws every label.
    renderer_->setGlyphCacheLimit(1);
    // With a limit of one byte the two texts keep pushing each other out, so "abc" is rasterised
    // again on each pass and must match the first bitmap byte for byte.
    for (int i = 0; i < 3; ++i) {
        const stage::TextBitmap again = renderer_->render("abc", style);
        EXPECT_EQ(again.pixels, first.pixels);
        layout("xyz", style);
    }
    // Glyphs of the layout in progress stay even over the limit, so x, y and z from the last pass
    // are what is left.
    EXPECT_EQ(renderer_->cachedGlyphCount(), 3u);
    renderer_->clearGlyphCache();
    EXPECT_EQ(renderer_->glyphCacheBytes(), 0u);
}

// No exact size is expected for such styles; the checks are that glyphs are still placed and that
// the pixel buffer matches the bitmap's stated dimensions.
TEST_F(TextRendererTest, DamagedInputDrawsSomethingSane) {
    TextStyle s;
    s.size = std::nanf("");
    s.outlineWidth = 1e9f;
    s.letterSpacing = std::nanf("");
    s.maxLineWidth = -5;
    s.shadow = true;
    s.shadowOffsetX = std::numeric_limits<float>::infinity();
    TextLayout l = layout("\xff\xfe ok\x01\tあ", s);
    EXPECT_GT(l.glyphs.size(), 0u);
    // A cut-off three-byte sequence, which decodes to a single replacement character.
    stage::TextBitmap b = renderer_->render("\xe3\x82", s);
    EXPECT_EQ(b.pixels.size(), static_cast<size_t>(b.width) * b.height * 4);

    // Absurd spacing or text length cannot ask for a gigantic bitmap.
    TextStyle wide;
    wide.letterSpacing = 1e9f;
    stage::TextBitmap capped = renderer_->render(std::string(500, 'x'), wide);
    EXPECT_LE(capped.width, 8192);
    // The lower bound shows that the wide text is cut at the cap and not dropped or shrunk to
    // something tiny.
    EXPECT_GT(capped.width, 4096);
    EXPECT_EQ(capped.pixels.size(), static_cast<size_t>(capped.width) * capped.height * 4);
}
