/*
 * Lays out UTF-8 text and draws it into premultiplied RGBA pixels, with an optional outline and
 * shadow. layout() picks faces, takes glyph images from a cache, wraps lines and places each
 * glyph; render() merges the images into coverage planes and blends shadow, outline and text row
 * by row. A TextLayout points into the glyph cache, so it has to be rendered before a later
 * layout() trims that cache or clearGlyphCache() empties it. CachedText runs both steps again when
 * the key of its text and style changes.
 */
#include "engine/text/TextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/system/Log.h"
#include "engine/text/LineBreak.h"
#include "engine/text/Utf8.h"

namespace stage {

namespace {

// An open FreeType face. pixelSize mirrors the size last set on it, -1 for none, so that setSize()
// can skip repeats. id is its index in Impl::faces and becomes part of the glyph keys.
struct Face {
    FT_Face face = nullptr;
    FontFile file;
    uint32_t id = 0;
    int pixelSize = -1;
};

// The faces a named font draws with: its own, then the Japanese fallback.
struct FontChain {
    // Borrowed from Impl::faces, in order of preference.
    std::vector<Face*> faces;
    struct Mapped {
        Face* face;
        uint32_t glyph;
    };
    // Filled by map() as characters turn up; glyph 0 records that no face in the chain has the
    // character.
    std::unordered_map<char32_t, Mapped> cmap;
};

// One drawable character before it is placed on a line. The images are borrowed from the glyph
// cache, and outline stays null when the style has none.
struct Item {
    Face* face;
    uint32_t glyph;
    const GlyphImage* fill;
    const GlyphImage* outline;
    char32_t cp;
    float advance;
    float kernBefore;  // pair kerning with the previous character of the paragraph
};

// Packs four values into separate bit fields: face from bit 48, glyph from 24, size from 12,
// outline width from 0. layout() keeps the size at 4095 or less and the outline at 1024 quarter
// pixels or less, so both fit their 12 bits. Face 1, glyph 5, size 24 without outline gives (1 <<
// 48) | (5 << 24) | (24 << 12).
uint64_t glyphKey(uint32_t faceId, uint32_t glyph, int pixelSize, int outlineQuarterPx) {
    return (static_cast<uint64_t>(faceId & 0xffff) << 48) |
           (static_cast<uint64_t>(glyph & 0xffffff) << 24) |
           (static_cast<uint64_t>(pixelSize & 0xfff) << 12) |
           static_cast<uint64_t>(outlineQuarterPx & 0xfff);
}

}  // namespace

struct TextRenderer::Impl {
    FontResolver resolver;
    FT_Library library = nullptr;
    FT_Stroker stroker = nullptr;
    // Held by pointer so that a Face keeps its address while the vector grows; the chains and
    // their character maps store plain Face pointers.
    std::vector<std::unique_ptr<Face>> faces;
    std::unordered_map<std::string, FontChain> chains;
    struct CachedGlyph {
        GlyphImage image;
        uint64_t lastUse = 0;  // the layout that last asked for it
    };
    // Layouts keep pointers to these images. An unordered_map does not move its elements when it
    // rehashes, so a pointer lasts until its entry is erased.
    std::unordered_map<uint64_t, CachedGlyph> glyphs;
    // The sum of costOf() over glyphs; code that adds or removes an entry has to keep it in step.
    size_t glyphBytes = 0;
    size_t glyphLimit = kDefaultGlyphCacheLimit;
    // Serves as the clock for lastUse: glyphs taken by the same layout share one value.
    uint64_t layoutCount = 0;

    // Counts capacity rather than size, since that is the memory the vector holds. An image must
    // not change once its cost is added, or the subtraction in trimGlyphs() would no longer match.
    static size_t costOf(const GlyphImage& img) {
        return sizeof(CachedGlyph) + sizeof(uint64_t) + img.coverage.capacity();
    }

    // Drops the glyphs used longest ago while the cache is above its limit; run before a
    // layout takes its glyphs, so no layout being made loses one.
    void trimGlyphs() {
        if (glyphBytes <= glyphLimit) return;
        std::vector<std::pair<uint64_t, uint64_t>> byAge;  // (last use, key)
        byAge.reserve(glyphs.size());
        for (const auto& [key, g] : glyphs) byAge.emplace_back(g.lastUse, key);
        std::sort(byAge.begin(), byAge.end());
        // Going down to three quarters leaves room for new glyphs, so the sort does not have to
        // run again at once: a limit of 4000 bytes trims to 3000.
        const size_t target = glyphLimit / 4 * 3;
        for (const auto& [use, key] : byAge) {
            if (glyphBytes <= target) break;
            auto it = glyphs.find(key);
            glyphBytes -= costOf(it->second.image);
            glyphs.erase(it);
        }
    }

    explicit Impl(FontResolver r) : resolver(std::move(r)) {
        if (FT_Init_FreeType(&library) != 0) {
            logWarning("text: FreeType did not start; labels stay empty");
            library = nullptr;
            return;
        }
        // rasterise() tests the stroker for null, so without one the text still draws but its
        // outlines stay empty.
        FT_Stroker_New(library, &stroker);
    }
    ~Impl() {
        glyphs.clear();
        // Faces and stroker were created from the library, so they are released before it.
        for (auto& f : faces) FT_Done_Face(f->face);
        if (stroker) FT_Stroker_Done(stroker);
        if (library) FT_Done_FreeType(library);
    }

    // Returns the face already open for the same path and index, so names that resolve to one file
    // share it. Null means an empty path, no library, or a file FreeType cannot open.
    Face* openFace(const FontFile& file) {
        if (file.path.empty() || !library) return nullptr;
        for (auto& f : faces) {
            if (f->file == file) return f.get();
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.path.c_str(), file.faceIndex, &face) != 0) {
            logWarning("text: cannot open font %s", file.path.c_str());
            return nullptr;
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        auto entry = std::make_unique<Face>();
        entry->face = face;
        entry->file = file;
        entry->id = static_cast<uint32_t>(faces.size());
        faces.push_back(std::move(entry));
        return faces.back().get();
    }

    // Builds the face list once per font name and leaves the fallback out when it is the named
    // font itself. The list can be empty, and map() reads its first entry, so a caller has to
    // check before mapping characters.
    FontChain& chain(const std::string& name) {
        auto it = chains.find(name);
        if (it != chains.end()) return it->second;
        FontChain c;
        if (Face* own = openFace(resolver.resolve(name))) c.faces.push_back(own);
        Face* fallback = openFace(resolver.fallback());
        if (fallback && (c.faces.empty() || c.faces[0] != fallback)) c.faces.push_back(fallback);
        if (c.faces.empty()) logWarning("text: no font for \"%s\"", name.c_str());
        return chains.emplace(name, std::move(c)).first->second;
    }

    // The size is a state of the shared face, so it has to be set before metrics, glyphs or
    // kerning are read from it. The width of 0 means the same as the height.
    static void setSize(Face& f, int px) {
        if (f.pixelSize == px) return;
        FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px));
        f.pixelSize = px;
    }

    FontChain::Mapped map(FontChain& c, char32_t cp) {
        auto it = c.cmap.find(cp);
        if (it != c.cmap.end()) return it->second;
        // If no face has the character, this stands: glyph 0 of the first face, which layout()
        // counts as missing.
        FontChain::Mapped m{c.faces[0], 0};
        for (Face* f : c.faces) {
            const FT_UInt index = FT_Get_Char_Index(f->face, cp);
            if (index != 0) {
                m = {f, index};
                break;
            }
        }
        c.cmap.emplace(cp, m);
        return m;
    }

    const GlyphImage* glyph(Face& f, uint32_t index, int px, int outlineQ) {
        const uint64_t key = glyphKey(f.id, index, px, outlineQ);
        auto it = glyphs.find(key);
        if (it != glyphs.end()) {
            it->second.lastUse = layoutCount;
            return &it->second.image;
        }
        // The entry is made before rasterising, so a glyph that fails to load is kept as an empty
        // image and not tried again while it stays cached.
        CachedGlyph& entry = glyphs[key];
        entry.lastUse = layoutCount;
        GlyphImage& img = rasterise(f, index, px, outlineQ, entry.image);
        // Added after rasterising, when the coverage has its final capacity.
        glyphBytes += costOf(img);
        return &img;
    }

    // Fills img as far as it gets and returns it in every case. A failed load leaves it as it was;
    // a failure after that keeps the advance without coverage, so the text still moves on by the
    // right distance.
    GlyphImage& rasterise(Face& f, uint32_t index, int px, int outlineQ, GlyphImage& img) {
        setSize(f, px);
        if (FT_Load_Glyph(f.face, index, FT_LOAD_NO_BITMAP) != 0) return img;
        // FreeType's 26.6 fixed point has 64 units to the pixel, so 640 is an advance of 10.
        img.advance = static_cast<float>(f.face->glyph->advance.x) / 64.0f;
        FT_Glyph g = nullptr;
        if (FT_Get_Glyph(f.face->glyph, &g) != 0) return img;
        if (outlineQ > 0) {
            if (g->format != FT_GLYPH_FORMAT_OUTLINE || !stroker) {
                FT_Done_Glyph(g);
                return img;  // no outline for bitmap glyphs
            }
            // The stroker's radius is in 1/64 pixel and outlineQ in quarter pixels, hence the
            // factor 16: an outline of 2.5 pixels arrives as 10 and becomes 160.
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(outlineQ) * 16, FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            // The 0 asks for the outer border, which gives a widened silhouette for the text to be
            // drawn over. The final 1 replaces the old glyph in g, so there is still one glyph to
            // free.
            if (FT_Glyph_StrokeBorder(&g, stroker, 0, 1) != 0) {
                FT_Done_Glyph(g);
                return img;
            }
        }
        // On success g is replaced by the bitmap glyph, and on failure it is still the old one;
        // the single FT_Done_Glyph() below covers both.
        if (FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
            auto* bg = reinterpret_cast<FT_BitmapGlyph>(g);
            const FT_Bitmap& bm = bg->bitmap;
            img.left = bg->left;
            img.top = bg->top;
            img.width = static_cast<int>(bm.width);
            img.height = static_cast<int>(bm.rows);
            img.coverage.resize(static_cast<size_t>(img.width) * img.height);
            const int pitch = std::abs(bm.pitch);
            for (int y = 0; y < img.height; ++y) {
                const unsigned char* row = bm.buffer + y * pitch;
                for (int x = 0; x < img.width; ++x) {
                    // Mono bitmaps pack eight pixels to a byte, the leftmost in the highest bit: x
                    // = 10 reads bit 5 of byte 1. The bit becomes 0 or 255 to match the grey
                    // bitmaps.
                    uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                    ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                    : row[x];
                    img.coverage[static_cast<size_t>(y) * img.width + x] = v;
                }
            }
        }
        FT_Done_Glyph(g);
        return img;
    }

    // The adjustment in pixels between two glyphs of one face, at the size currently set, so the
    // caller calls setSize() first. Missing glyphs and faces without kerning give 0.
    float kerning(Face& f, uint32_t left, uint32_t right) {
        if (!FT_HAS_KERNING(f.face) || left == 0 || right == 0) return 0;
        FT_Vector delta{};
        if (FT_Get_Kerning(f.face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
        return static_cast<float>(delta.x) / 64.0f;
    }
};

TextRenderer::TextRenderer(FontResolver resolver)
    : impl_(std::make_unique<Impl>(std::move(resolver))) {}
// Defined here because the unique_ptr needs the complete Impl to destroy it.
TextRenderer::~TextRenderer() = default;

size_t TextRenderer::cachedGlyphCount() const {
    return impl_->glyphs.size();
}
size_t TextRenderer::glyphCacheBytes() const {
    return impl_->glyphBytes;
}
// Takes effect at the next layout(), which trims before it takes glyphs.
void TextRenderer::setGlyphCacheLimit(size_t bytes) {
    impl_->glyphLimit = bytes;
}
// Leaves the glyph pointers in earlier layouts dangling; open faces and character maps stay.
void TextRenderer::clearGlyphCache() {
    impl_->glyphs.clear();
    impl_->glyphBytes = 0;
}
FontResolver& TextRenderer::resolver() {
    return impl_->resolver;
}

TextLayout TextRenderer::layout(std::string_view utf8, const TextStyle& style) {
    TextLayout out;
    if (utf8.empty()) return out;
    FontChain& chain = impl_->chain(style.font);
    if (chain.faces.empty()) return out;
    impl_->trimGlyphs();
    ++impl_->layoutCount;

    const float size = std::isfinite(style.size) ? style.size : 0.0f;
    // At least 1, so a size of 0 or a non-finite one still gives valid metrics; 4095 is the
    // largest value the 12 bits in glyphKey() hold.
    const int px = std::clamp(static_cast<int>(std::lround(size)), 1, 4095);
    const float outline =
        std::isfinite(style.outlineWidth) ? std::clamp(style.outlineWidth, 0.0f, 256.0f) : 0.0f;
    // Outlines are cached in steps of a quarter pixel: a width of 1.3 gives 5 and is drawn as
    // 1.25.
    const int outlineQ = static_cast<int>(std::lround(outline * 4));
    const float spacing =
        std::isfinite(style.letterSpacing) ? std::clamp(style.letterSpacing, -4096.0f, 4096.0f) : 0;
    // A negative or non-finite limit becomes 0, which the loop below takes as no wrapping.
    const float maxWidth =
        std::isfinite(style.maxLineWidth) ? std::clamp(style.maxLineWidth, 0.0f, 1e6f) : 0;

    // Line metrics come from the first face alone, so lines keep their spacing when some
    // characters are drawn from the fallback.
    Face& primary = *chain.faces[0];
    Impl::setSize(primary, px);
    const FT_Size_Metrics& m = primary.face->size->metrics;
    out.ascender = static_cast<float>(m.ascender) / 64.0f;
    out.lineHeight = static_cast<float>(m.height) / 64.0f;
    // For fonts that report no usable metrics: at 20 pixels the line becomes 24 high with an
    // ascender of 16.
    if (out.lineHeight <= 0) out.lineHeight = static_cast<float>(px) * 1.2f;
    if (out.ascender <= 0) out.ascender = static_cast<float>(px) * 0.8f;
    // Taken from the rounded width, to match the images. render() reads a padding above 0 as "has
    // an outline".
    out.padding = outlineQ / 4.0f;

    const std::vector<char32_t> text = decodeUtf8(utf8);
    struct Line {
        size_t begin, end;
        bool wrapped;  // ended by wrapping, not by "\n" or the end of the text
    };
    std::vector<Line> lines;
    std::vector<Item> all;  // every paragraph's items, lines index into it

    size_t p = 0;
    // The <= allows a pass at the very end, so text that ends in a newline gets a last empty line:
    // "a\n" makes two lines.
    while (p <= text.size()) {
        size_t q = p;
        while (q < text.size() && text[q] != U'\n') ++q;
        // One paragraph: text[p, q).
        const size_t base = all.size();
        for (size_t i = p; i < q; ++i) {
            char32_t cp = text[i];
            // A tab is drawn as a single space; there are no tab stops.
            if (cp == U'\t') cp = U' ';
            if (cp < 0x20 || cp == 0x7f) continue;  // other control characters draw nothing
            FontChain::Mapped mapped = impl_->map(chain, cp);
            Item it{mapped.face, mapped.glyph, nullptr, nullptr, cp, 0, 0};
            it.fill = impl_->glyph(*mapped.face, mapped.glyph, px, 0);
            if (outlineQ > 0) it.outline = impl_->glyph(*mapped.face, mapped.glyph, px, outlineQ);
            it.advance = it.fill->advance;
            // Kerning needs a neighbour in the same paragraph and the same face, since glyph
            // numbers of different faces are unrelated.
            if (all.size() > base && all.back().face == mapped.face) {
                // A cache hit in glyph() does not touch the face, which may still be at the size
                // of an earlier layout.
                Impl::setSize(*mapped.face, px);
                it.kernBefore = impl_->kerning(*mapped.face, all.back().glyph, mapped.glyph);
            }
            if (mapped.glyph == 0 && !isBreakingSpace(cp)) ++out.missingGlyphs;
            all.push_back(it);
        }
        // Greedy wrapping of [base, all.size()).
        const size_t n = all.size();
        size_t start = base;
        if (start == n) lines.push_back({start, n, false});  // an empty line still takes its height
        while (start < n) {
            float w = 0;
            // Index of the item that would start the next line; a value not above start means no
            // permitted break so far.
            size_t lastBreak = 0;
            size_t i = start;
            for (; i < n; ++i) {
                if (i > start && canBreakBetween(all[i - 1].cp, all[i].cp)) lastBreak = i;
                // The first item of a line takes neither kerning nor spacing. The pen loop further
                // down follows the same rule, and the two must agree or lines would come out wider
                // than measured here.
                const float step = (i > start ? all[i].kernBefore + spacing : 0) + all[i].advance;
                // The first item is accepted however wide it is, so each line makes progress.
                // Spaces never force a wrap, and the 0.01 absorbs float rounding. With a limit of
                // 30 and four kana of 10 each, three fit exactly and the fourth stops the loop
                // with lastBreak = 3.
                if (maxWidth > 0 && i > start && !isBreakingSpace(all[i].cp) &&
                    w + step > maxWidth + 0.01f) {
                    break;
                }
                w += step;
            }
            if (i == n) {
                lines.push_back({start, n, false});
                break;
            }
            // Without a permitted break the line is cut where it overflows, even inside a word.
            const size_t end = lastBreak > start ? lastBreak : i;
            lines.push_back({start, end, true});
            start = end;
            while (start < n && isBreakingSpace(all[start].cp)) ++start;  // eaten by the break
        }
        if (q >= text.size()) break;
        p = q + 1;
    }

    // Pen positions per line; spaces left hanging at a wrap do not count towards the width.
    std::vector<float> xs(all.size(), 0.0f);
    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        float x = 0, width = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            if (i > line.begin) x += all[i].kernBefore + spacing;
            xs[i] = x;
            x += all[i].advance;
            // Trailing spaces of a wrapped line hang; those of a paragraph's end are kept, as
            // labels pad with them on purpose.
            const bool hangs = line.wrapped && isBreakingSpace(all[i].cp);
            // Width is the pen position after the last item that counts: a wrapped "ab " with
            // advances 10, 10 and 5 is 20 wide, not 25.
            if (!hangs) width = x;
        }
        out.lineWidths.push_back(width);
    }
    const float boxWidth = out.lineWidths.empty()
                               ? 0
                               : *std::max_element(out.lineWidths.begin(), out.lineWidths.end());
    out.width = boxWidth + 2 * out.padding;
    out.height = static_cast<float>(lines.size()) * out.lineHeight + 2 * out.padding;
    for (size_t l = 0; l < lines.size(); ++l) {
        // Lines align within the widest one: in a box of 100, a line of 60 moves 20 when centred
        // and 40 when set right.
        const float slack = boxWidth - out.lineWidths[l];
        const float shift = style.align == TextAlign::Center  ? slack / 2
                            : style.align == TextAlign::Right ? slack
                                                              : 0;
        // Measured downwards from the top: with no padding, a line height of 24 and an ascender of
        // 16, the second line's baseline is at 40.
        const float baseline = out.padding + static_cast<float>(l) * out.lineHeight + out.ascender;
        for (size_t i = lines[l].begin; i < lines[l].end; ++i) {
            const Item& it = all[i];
            out.glyphs.push_back({it.fill, it.outline, out.padding + shift + xs[i], baseline, it.cp,
                                  it.glyph, static_cast<int>(l)});
        }
    }
    return out;
}

namespace {

// out[i] = max(a[i], b[i]) for n bytes (out may be a), sixteen at a time where SSE2 is there.
void maxBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int n) {
    // The loops share i, each going on where the last stopped: 29 bytes take one step of 16, one
    // of 8 and five single ones where SSE2 is there.
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_max_epu8(x, y));
    }
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_max_epu8(x, y));
    }
#endif
    for (; i < n; ++i) out[i] = std::max(a[i], b[i]);
}

// A coverage plane: w x h pixels in rows of `stride` bytes, the pixel (0, y) `pad` bytes into
// its row; the pad on either side stays zero, so a row may be read shifted by up to pad.
struct Plane {
    std::vector<uint8_t> bytes;
    int w = 0, h = 0, stride = 0, pad = 0;
    Plane(int width, int height, int padding)
        : bytes(static_cast<size_t>(width + 2 * padding) * static_cast<size_t>(height), 0),
          w(width),
          h(height),
          stride(width + 2 * padding),
          pad(padding) {}
    // Points at pixel (0, y); indices from -pad to w + pad - 1 stay within the row.
    const uint8_t* row(int y) const { return bytes.data() + static_cast<size_t>(y) * stride + pad; }
};

// Draws a glyph image with its top left corner at (ox, oy), clipped to the plane. Taking the
// maximum means that glyphs or outlines that overlap do not add up to a darker patch.
void blitMax(Plane& plane, const GlyphImage& img, int ox, int oy) {
    const int w = plane.w, h = plane.h;
    for (int y = 0; y < img.height; ++y) {
        const int py = oy + y;
        if (py < 0 || py >= h) continue;
        const uint8_t* src = img.coverage.data() + static_cast<size_t>(y) * img.width;
        uint8_t* dst = plane.bytes.data() + static_cast<size_t>(py) * plane.stride + plane.pad;
        // The visible columns of the image: ox = -3 with an image 10 wide gives 3 to 10, written
        // from plane column 0. An image wholly outside gives x1 <= x0.
        const int x0 = std::max(0, -ox), x1 = std::min(img.width, w - ox);
        if (x1 > x0) maxBytes(dst + ox + x0, dst + ox + x0, src + x0, x1 - x0);
    }
}

// Divides by 255 with rounding and without a division, for products of two bytes: 255 * 128 =
// 32640 gives 128.
inline unsigned div255(unsigned v) {
    return (v + 128 + ((v + 128) >> 8)) >> 8;
}

// A colour layer, premultiplied once: drawing it through coverage c adds (p * c / 255) and
// keeps (255 - a * c / 255) / 255 of what lies below.
struct Layer {
    unsigned r, g, b, a;
    explicit Layer(Rgba8 c)
        : r(div255(c.r * c.a)), g(div255(c.g * c.a)), b(div255(c.b * c.a)), a(c.a) {}
};

// Blends the layer over px, so layers have to come bottom first. The sums cannot pass 255: a
// premultiplied colour is at most its alpha, and what lies below is scaled by the rest. Opaque red
// at coverage 128 over opaque blue gives red 128, blue 127 and alpha 255.
inline void over(unsigned (&px)[4], const Layer& l, unsigned cov) {
    const unsigned inv = 255 - div255(l.a * cov);
    px[0] = div255(l.r * cov) + div255(px[0] * inv);
    px[1] = div255(l.g * cov) + div255(px[1] * inv);
    px[2] = div255(l.b * cov) + div255(px[2] * inv);
    px[3] = div255(l.a * cov) + div255(px[3] * inv);
}

// One row of each plane: fill and edge (null without an outline) at the pixel, and the shadow's
// sources, the fill and edge of the row it comes from read shifted (null where no row is).
struct Rows {
    const uint8_t* f;
    const uint8_t* e;
    const uint8_t* sf;
    const uint8_t* se;
};

#if defined(__x86_64__)
// The AVX2 form of the loop below: sixteen pixels a step, the same operations lane by lane.
// Returns how many pixels it did.
struct Lanes16 {
    __m256i r, g, b, a;
};

// div255() in 16-bit lanes. The largest product, 65025, grows to 65407 at most on the way, so
// nothing overflows. The shifts have to be logical, as lanes above 32767 would count as negative
// in an arithmetic one.
__attribute__((target("avx2"))) inline __m256i div255x16(__m256i v) {
    const __m256i t = _mm256_add_epi16(v, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

__attribute__((target("avx2"))) inline Lanes16 lanes16Of(const Layer& l) {
    return Lanes16{
        _mm256_set1_epi16(static_cast<short>(l.r)), _mm256_set1_epi16(static_cast<short>(l.g)),
        _mm256_set1_epi16(static_cast<short>(l.b)), _mm256_set1_epi16(static_cast<short>(l.a))};
}

__attribute__((target("avx2"))) inline void over16(Lanes16& p, bool& first, const Lanes16& l,
                                                   __m128i c16) {
    // The mask has one bit per byte, so 0xFFFF means that all sixteen coverages are zero.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c16, _mm_setzero_si128())) == 0xFFFF) return;
    const __m256i c = _mm256_cvtepu8_epi16(c16);
    const __m256i r = div255x16(_mm256_mullo_epi16(l.r, c)),
                  g = div255x16(_mm256_mullo_epi16(l.g, c)),
                  b = div255x16(_mm256_mullo_epi16(l.b, c)),
                  a = div255x16(_mm256_mullo_epi16(l.a, c));
    // Over clear pixels the blend comes down to the layer itself, so the second set of
    // multiplications is skipped.
    if (first) {
        p = Lanes16{r, g, b, a};
        first = false;
        return;
    }
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    p.r = _mm256_add_epi16(r, div255x16(_mm256_mullo_epi16(p.r, inv)));
    p.g = _mm256_add_epi16(g, div255x16(_mm256_mullo_epi16(p.g, inv)));
    p.b = _mm256_add_epi16(b, div255x16(_mm256_mullo_epi16(p.b, inv)));
    p.a = _mm256_add_epi16(a, div255x16(_mm256_mullo_epi16(p.a, inv)));
}

// May run only after hasAvx2() has said yes. The result is a multiple of 16, and the caller draws
// the pixels left over. Clear blocks are not written, so out has to be zeroed beforehand.
__attribute__((target("avx2"))) int compositeRowAvx2(const Rows& rows, int w, const Layer& sl,
                                                     const Layer& el, const Layer& fl,
                                                     uint8_t* out) {
    const Lanes16 sv = lanes16Of(sl), ev = lanes16Of(el), fv = lanes16Of(fl);
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
    // x86 is little-endian, so red in the lowest byte lands first in memory, the R, G, B, A order
    // the single-pixel loop writes.
    const __m256i solidFill =
        _mm256_set1_epi32(static_cast<int>(fl.r | fl.g << 8 | fl.b << 16 | 255u << 24));
    const __m256i solidEdge =
        _mm256_set1_epi32(static_cast<int>(el.r | el.g << 8 | el.b << 16 | 255u << 24));
    auto load = [](const uint8_t* p, int x) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    };
    auto same = [](__m128i a, __m128i b) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF;
    };
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m128i f16 = load(rows.f, x);
        const __m128i e16 = rows.e ? load(rows.e, x) : zero;
        __m128i s16 = rows.sf ? load(rows.sf, x) : zero;
        // The shadow takes the larger of fill and edge, so the two cast one shadow and not a
        // darker one where they overlap.
        if (rows.se) s16 = _mm_max_epu8(s16, load(rows.se, x));
        const __m128i any = _mm_or_si128(_mm_or_si128(f16, e16), s16);
        if (same(any, zero)) continue;  // stays clear
        // Under a fully covering opaque layer nothing below shows.
        const __m256i* solid = nullptr;
        // The text is on top, so its full coverage is enough. The outline qualifies only where no
        // text covers any of the sixteen pixels.
        if (fl.a == 255 && same(f16, full)) {
            solid = &solidFill;
        } else if (el.a == 255 && same(f16, zero) && same(e16, full)) {
            solid = &solidEdge;
        }
        if (solid) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), *solid);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 32), *solid);
            continue;
        }
        Lanes16 p{};
        bool first = true;
        over16(p, first, sv, s16);
        over16(p, first, ev, e16);
        over16(p, first, fv, f16);
        if (first) continue;  // cannot happen: some coverage is not zero
        // Channels are below 256, so two share a 16-bit lane: red with green above it, blue with
        // alpha above it. Interleaving the two gives whole 32-bit pixels.
        const __m256i rg = _mm256_or_si256(p.r, _mm256_slli_epi16(p.g, 8));
        const __m256i ba = _mm256_or_si256(p.b, _mm256_slli_epi16(p.a, 8));
        // Within each 128-bit half: pixels 0-3 and 8-11 (lo), 4-7 and 12-15 (hi).
        const __m256i lo = _mm256_unpacklo_epi16(rg, ba), hi = _mm256_unpackhi_epi16(rg, ba);
        // The unpacking works within each half, so the halves are put back in order here: 0x20
        // joins pixels 0-3 with 4-7, and 0x31 below joins 8-11 with 12-15.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 32),
                            _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return x;
}

bool hasAvx2() {
    // The processor is asked once and the answer kept, as this is called for each row.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Shadow, outline and text drawn over a clear row of pixels, each layer through its coverage
// (a null coverage row is none). A layer through zero coverage leaves a pixel as it is, so the
// same arithmetic runs for every pixel, eight at a time where SSE2 is there.
#if defined(__SSE2__)
struct Lanes {
    __m128i r, g, b, a;
};

inline __m128i div255x8(__m128i v) {
    const __m128i t = _mm_add_epi16(v, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline Lanes lanesOf(const Layer& l) {
    return Lanes{_mm_set1_epi16(static_cast<short>(l.r)), _mm_set1_epi16(static_cast<short>(l.g)),
                 _mm_set1_epi16(static_cast<short>(l.b)), _mm_set1_epi16(static_cast<short>(l.a))};
}

inline bool allZero(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

// `over` for eight pixels. A layer whose coverage is zero across them changes nothing; the
// first one drawn lands on clear pixels.
inline void over8(Lanes& p, bool& first, const Lanes& l, __m128i c8) {
    // The upper eight bytes of c8 come in as zero from the 8-byte loads, so testing all sixteen is
    // right for eight pixels.
    if (allZero(c8)) return;
    // Widens the coverages to 16 bits, which the products with the layer's channels need.
    const __m128i c = _mm_unpacklo_epi8(c8, _mm_setzero_si128());
    const __m128i r = div255x8(_mm_mullo_epi16(l.r, c)), g = div255x8(_mm_mullo_epi16(l.g, c)),
                  b = div255x8(_mm_mullo_epi16(l.b, c)), a = div255x8(_mm_mullo_epi16(l.a, c));
    if (first) {
        p = Lanes{r, g, b, a};
        first = false;
        return;
    }
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
    p.r = _mm_add_epi16(r, div255x8(_mm_mullo_epi16(p.r, inv)));
    p.g = _mm_add_epi16(g, div255x8(_mm_mullo_epi16(p.g, inv)));
    p.b = _mm_add_epi16(b, div255x8(_mm_mullo_epi16(p.b, inv)));
    p.a = _mm_add_epi16(a, div255x8(_mm_mullo_epi16(p.a, inv)));
}
#endif

// Shadow, outline and text drawn over a clear row of pixels, each layer through its coverage
// (a null coverage row is none). A layer through zero coverage leaves a pixel as it is, so the
// same arithmetic serves every pixel, eight at a time where SSE2 is there.
void compositeRow(const Rows& rows, int w, const Layer& sl, const Layer& el, const Layer& fl,
                  uint8_t* out) {
    const uint8_t *f = rows.f, *e = rows.e;
    // Shared by the three loops, each taking what the one before left: a row of 45 with AVX2 is 32
    // pixels, then 8, then 5.
    int x = 0;
#if defined(__x86_64__)
    if (hasAvx2()) x = compositeRowAvx2(rows, w, sl, el, fl, out);
#endif
#if defined(__SSE2__)
    const Lanes sv = lanesOf(sl), ev = lanesOf(el), fv = lanesOf(fl);
    const __m128i zero = _mm_setzero_si128();
    const __m128i solid =
        _mm_set1_epi32(static_cast<int>(fl.r | fl.g << 8 | fl.b << 16 | 255u << 24));
    for (; x + 8 <= w; x += 8) {
        const __m128i f8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f + x));
        const __m128i e8 = e ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + x)) : zero;
        __m128i s8 =
            rows.sf ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows.sf + x)) : zero;
        if (rows.se) {
            s8 = _mm_max_epu8(s8, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows.se + x)));
        }
        if (allZero(_mm_or_si128(_mm_or_si128(f8, e8), s8))) continue;  // stays clear
        if (fl.a == 255 && allZero(_mm_xor_si128(f8, _mm_set1_epi8(-1)))) {
            // Inside the glyphs: nothing below shows.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), solid);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), solid);
            continue;
        }
        Lanes p{zero, zero, zero, zero};
        bool first = true;
        over8(p, first, sv, s8);
        over8(p, first, ev, e8);
        over8(p, first, fv, f8);
        // Packs the channels as the AVX2 form does; with 128-bit registers the unpacked pixels are
        // already in order.
        const __m128i rg = _mm_or_si128(p.r, _mm_slli_epi16(p.g, 8));
        const __m128i ba = _mm_or_si128(p.b, _mm_slli_epi16(p.a, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_unpacklo_epi16(rg, ba));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), _mm_unpackhi_epi16(rg, ba));
    }
#endif
    // Rounds exactly as the vector loops do, so a pixel's value does not depend on which loop drew
    // it.
    for (; x < w; ++x) {
        const unsigned fc = f[x], ec = e ? e[x] : 0;
        const unsigned sc = rows.sf ? std::max(rows.sf[x], rows.se ? rows.se[x] : uint8_t(0)) : 0;
        if ((fc | ec | sc) == 0) continue;
        unsigned px[4] = {0, 0, 0, 0};
        if (sc) over(px, sl, sc);
        if (ec) over(px, el, ec);
        if (fc) over(px, fl, fc);
        uint8_t* d = out + 4 * x;
        d[0] = static_cast<uint8_t>(px[0]);
        d[1] = static_cast<uint8_t>(px[1]);
        d[2] = static_cast<uint8_t>(px[2]);
        d[3] = static_cast<uint8_t>(px[3]);
    }
}

}  // namespace

void TextRenderer::render(const TextLayout& layout, const TextStyle& style, TextBitmap& out) {
    const bool shadow =
        style.shadow && std::isfinite(style.shadowOffsetX) && std::isfinite(style.shadowOffsetY);
    const int sx =
        shadow ? static_cast<int>(std::clamp(std::lround(style.shadowOffsetX), -512L, 512L)) : 0;
    // The style's offset counts upwards and rows count downwards, hence the minus: an offset of -3
    // gives sy = 3, a shadow three rows lower.
    const int sy =
        shadow ? -static_cast<int>(std::clamp(std::lround(style.shadowOffsetY), -512L, 512L)) : 0;
    // Beyond this a label could not become a texture anyway; the rest of the text is cut off.
    constexpr float kMaxSide = 8192;
    if (layout.width > kMaxSide || layout.height > kMaxSide) {
        logWarning("text: label of %.0f x %.0f pixels cut to at most %.0f", layout.width,
                   layout.height, kMaxSide);
    }
    const int tw = static_cast<int>(std::ceil(std::min(layout.width, kMaxSide)));
    const int th = static_cast<int>(std::ceil(std::min(layout.height, kMaxSide)));
    out.textWidth = layout.width;
    out.textHeight = layout.height;
    // Nothing to draw. The bitmap may be reused, so its old pixels and sizes are cleared.
    if (tw <= 0 || th <= 0) {
        out.width = out.height = out.textX = out.textY = 0;
        out.pixels.clear();
        return;
    }
    // The bitmap grows by the shadow's offset, and the text moves only when the shadow lies left
    // of or above it. With a text width of 100, sx = -3 gives a width of 103 and textX = 3; sx = 3
    // gives the same width with textX = 0.
    out.width = tw + std::abs(sx);
    out.height = th + std::abs(sy);
    out.textX = sx < 0 ? -sx : 0;
    out.textY = sy < 0 ? -sy : 0;
    const int w = out.width, h = out.height;
    const size_t count = static_cast<size_t>(w) * h;

    const bool outline = layout.padding > 0;
    // The planes are padded by the shadow's sideways offset, so that the shadow reads their rows
    // shifted without running off them.
    const int pad = std::abs(sx);
    // Without an outline the edge plane has no rows, so its row() must not be used.
    Plane fill(w, h, pad), edge(outline ? w : 0, outline ? h : 0, pad);
    for (const PlacedGlyph& g : layout.glyphs) {
        // Positions are rounded to whole pixels, since the cache holds one image per glyph and
        // size, not one per fraction of a pixel.
        const int penX = out.textX + static_cast<int>(std::lround(g.x));
        const int baseY = out.textY + static_cast<int>(std::lround(g.baseline));
        // top counts upwards from the baseline to the image's first row, so it is subtracted.
        if (g.fill) blitMax(fill, *g.fill, penX + g.fill->left, baseY - g.fill->top);
        if (outline && g.outline) {
            blitMax(edge, *g.outline, penX + g.outline->left, baseY - g.outline->top);
        }
    }

    // compositeRow() skips pixels that no layer covers, so they have to start out transparent.
    out.pixels.assign(count * 4, 0);
    const Layer shadowLayer(style.shadowColor), edgeLayer(style.outlineColor),
        fillLayer(style.color);
    for (int y = 0; y < h; ++y) {
        Rows rows{fill.row(y), outline ? edge.row(y) : nullptr, nullptr, nullptr};
        // The shadow is the silhouette of text and outline together, shifted by (sx, sy).
        const int uy = y - sy;
        // Source rows outside the plane leave the shadow pointers null, which compositeRow() reads
        // as no shadow.
        if (shadow && uy >= 0 && uy < h) {
            // Moving the pointer back by sx makes column x read source column x - sx. With sx = 3,
            // columns 0 to 2 read the zero padding on the left.
            rows.sf = fill.row(uy) - sx;
            if (outline) rows.se = edge.row(uy) - sx;
        }
        compositeRow(rows, w, shadowLayer, edgeLayer, fillLayer,
                     &out.pixels[static_cast<size_t>(y) * w * 4]);
    }
}

TextBitmap TextRenderer::render(std::string_view utf8, const TextStyle& style) {
    TextBitmap bitmap;
    // The layout is drawn at once, before another layout() could trim the glyphs it points to.
    render(layout(utf8, style), style, bitmap);
    return bitmap;
}

// Returns the stored bitmap, drawn anew when the key has changed. The reference stays the same,
// but a later update() may overwrite what it refers to. The rendered pointer is optional and tells
// the caller whether the pixels are new.
const TextBitmap& CachedText::update(TextRenderer& renderer, std::string_view text,
                                     const TextStyle& style, bool* rendered) {
    const uint64_t key = textKey(text, style);
    // valid_ covers the first call, when key_ does not yet stand for a drawn bitmap.
    const bool redraw = !valid_ || key != key_;
    if (redraw) {
        renderer.render(renderer.layout(text, style), style, bitmap_);
        key_ = key;
        valid_ = true;
    }
    if (rendered) *rendered = redraw;
    return bitmap_;
}

}  // namespace stage
