#include "engine/text/TextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/system/Log.h"
#include "engine/text/LineBreak.h"
#include "engine/text/Utf8.h"

namespace stage {

namespace {

struct Face {
    FT_Face face = nullptr;
    FontFile file;
    uint32_t id = 0;
    int pixelSize = -1;
};

// The faces a named font draws with: its own, then the Japanese fallback.
struct FontChain {
    std::vector<Face*> faces;
    struct Mapped {
        Face* face;
        uint32_t glyph;
    };
    std::unordered_map<char32_t, Mapped> cmap;
};

struct Item {
    Face* face;
    uint32_t glyph;
    const GlyphImage* fill;
    const GlyphImage* outline;
    char32_t cp;
    float advance;
    float kernBefore;  // pair kerning with the previous character of the paragraph
};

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
    std::vector<std::unique_ptr<Face>> faces;
    std::unordered_map<std::string, FontChain> chains;
    std::unordered_map<uint64_t, GlyphImage> glyphs;

    explicit Impl(FontResolver r) : resolver(std::move(r)) {
        if (FT_Init_FreeType(&library) != 0) {
            logWarning("text: FreeType did not start; labels stay empty");
            library = nullptr;
            return;
        }
        FT_Stroker_New(library, &stroker);
    }
    ~Impl() {
        glyphs.clear();
        for (auto& f : faces) FT_Done_Face(f->face);
        if (stroker) FT_Stroker_Done(stroker);
        if (library) FT_Done_FreeType(library);
    }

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

    static void setSize(Face& f, int px) {
        if (f.pixelSize == px) return;
        FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px));
        f.pixelSize = px;
    }

    FontChain::Mapped map(FontChain& c, char32_t cp) {
        auto it = c.cmap.find(cp);
        if (it != c.cmap.end()) return it->second;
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
        if (it != glyphs.end()) return &it->second;
        GlyphImage& img = glyphs[key];
        setSize(f, px);
        if (FT_Load_Glyph(f.face, index, FT_LOAD_NO_BITMAP) != 0) return &img;
        img.advance = static_cast<float>(f.face->glyph->advance.x) / 64.0f;
        FT_Glyph g = nullptr;
        if (FT_Get_Glyph(f.face->glyph, &g) != 0) return &img;
        if (outlineQ > 0) {
            if (g->format != FT_GLYPH_FORMAT_OUTLINE || !stroker) {
                FT_Done_Glyph(g);
                return &img;  // no outline for bitmap glyphs
            }
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(outlineQ) * 16, FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            if (FT_Glyph_StrokeBorder(&g, stroker, 0, 1) != 0) {
                FT_Done_Glyph(g);
                return &img;
            }
        }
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
                    uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                    ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                    : row[x];
                    img.coverage[static_cast<size_t>(y) * img.width + x] = v;
                }
            }
        }
        FT_Done_Glyph(g);
        return &img;
    }

    float kerning(Face& f, uint32_t left, uint32_t right) {
        if (!FT_HAS_KERNING(f.face) || left == 0 || right == 0) return 0;
        FT_Vector delta{};
        if (FT_Get_Kerning(f.face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
        return static_cast<float>(delta.x) / 64.0f;
    }
};

TextRenderer::TextRenderer(FontResolver resolver)
    : impl_(std::make_unique<Impl>(std::move(resolver))) {}
TextRenderer::~TextRenderer() = default;

size_t TextRenderer::cachedGlyphCount() const {
    return impl_->glyphs.size();
}
void TextRenderer::clearGlyphCache() {
    impl_->glyphs.clear();
}
FontResolver& TextRenderer::resolver() {
    return impl_->resolver;
}

TextLayout TextRenderer::layout(std::string_view utf8, const TextStyle& style) {
    TextLayout out;
    if (utf8.empty()) return out;
    FontChain& chain = impl_->chain(style.font);
    if (chain.faces.empty()) return out;

    const float size = std::isfinite(style.size) ? style.size : 0.0f;
    const int px = std::clamp(static_cast<int>(std::lround(size)), 1, 4095);
    const float outline =
        std::isfinite(style.outlineWidth) ? std::clamp(style.outlineWidth, 0.0f, 256.0f) : 0.0f;
    const int outlineQ = static_cast<int>(std::lround(outline * 4));
    const float spacing =
        std::isfinite(style.letterSpacing) ? std::clamp(style.letterSpacing, -4096.0f, 4096.0f) : 0;
    const float maxWidth =
        std::isfinite(style.maxLineWidth) ? std::clamp(style.maxLineWidth, 0.0f, 1e6f) : 0;

    Face& primary = *chain.faces[0];
    Impl::setSize(primary, px);
    const FT_Size_Metrics& m = primary.face->size->metrics;
    out.ascender = static_cast<float>(m.ascender) / 64.0f;
    out.lineHeight = static_cast<float>(m.height) / 64.0f;
    if (out.lineHeight <= 0) out.lineHeight = static_cast<float>(px) * 1.2f;
    if (out.ascender <= 0) out.ascender = static_cast<float>(px) * 0.8f;
    out.padding = outlineQ / 4.0f;

    const std::vector<char32_t> text = decodeUtf8(utf8);
    struct Line {
        size_t begin, end;
        bool wrapped;  // ended by wrapping, not by "\n" or the end of the text
    };
    std::vector<Line> lines;
    std::vector<Item> all;  // every paragraph's items, lines index into it

    size_t p = 0;
    while (p <= text.size()) {
        size_t q = p;
        while (q < text.size() && text[q] != U'\n') ++q;
        // One paragraph: text[p, q).
        const size_t base = all.size();
        for (size_t i = p; i < q; ++i) {
            char32_t cp = text[i];
            if (cp == U'\t') cp = U' ';
            if (cp < 0x20 || cp == 0x7f) continue;  // other control characters draw nothing
            FontChain::Mapped mapped = impl_->map(chain, cp);
            Item it{mapped.face, mapped.glyph, nullptr, nullptr, cp, 0, 0};
            it.fill = impl_->glyph(*mapped.face, mapped.glyph, px, 0);
            if (outlineQ > 0) it.outline = impl_->glyph(*mapped.face, mapped.glyph, px, outlineQ);
            it.advance = it.fill->advance;
            if (all.size() > base && all.back().face == mapped.face) {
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
            size_t lastBreak = 0;
            size_t i = start;
            for (; i < n; ++i) {
                if (i > start && canBreakBetween(all[i - 1].cp, all[i].cp)) lastBreak = i;
                const float step = (i > start ? all[i].kernBefore + spacing : 0) + all[i].advance;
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
        const float slack = boxWidth - out.lineWidths[l];
        const float shift = style.align == TextAlign::Center  ? slack / 2
                            : style.align == TextAlign::Right ? slack
                                                              : 0;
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

void blitMax(std::vector<uint8_t>& plane, int w, int h, const GlyphImage& img, int ox, int oy) {
    for (int y = 0; y < img.height; ++y) {
        const int py = oy + y;
        if (py < 0 || py >= h) continue;
        const uint8_t* src = img.coverage.data() + static_cast<size_t>(y) * img.width;
        uint8_t* dst = plane.data() + static_cast<size_t>(py) * w;
        const int x0 = std::max(0, -ox), x1 = std::min(img.width, w - ox);
        for (int x = x0; x < x1; ++x) dst[ox + x] = std::max(dst[ox + x], src[x]);
    }
}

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

inline void over(unsigned (&px)[4], const Layer& l, unsigned cov) {
    const unsigned inv = 255 - div255(l.a * cov);
    px[0] = div255(l.r * cov) + div255(px[0] * inv);
    px[1] = div255(l.g * cov) + div255(px[1] * inv);
    px[2] = div255(l.b * cov) + div255(px[2] * inv);
    px[3] = div255(l.a * cov) + div255(px[3] * inv);
}

}  // namespace

void TextRenderer::render(const TextLayout& layout, const TextStyle& style, TextBitmap& out) {
    const bool shadow =
        style.shadow && std::isfinite(style.shadowOffsetX) && std::isfinite(style.shadowOffsetY);
    const int sx =
        shadow ? static_cast<int>(std::clamp(std::lround(style.shadowOffsetX), -512L, 512L)) : 0;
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
    if (tw <= 0 || th <= 0) {
        out.width = out.height = out.textX = out.textY = 0;
        out.pixels.clear();
        return;
    }
    out.width = tw + std::abs(sx);
    out.height = th + std::abs(sy);
    out.textX = sx < 0 ? -sx : 0;
    out.textY = sy < 0 ? -sy : 0;
    const int w = out.width, h = out.height;
    const size_t count = static_cast<size_t>(w) * h;

    const bool outline = layout.padding > 0;
    std::vector<uint8_t> fill(count, 0), edge(outline ? count : 0, 0);
    for (const PlacedGlyph& g : layout.glyphs) {
        const int penX = out.textX + static_cast<int>(std::lround(g.x));
        const int baseY = out.textY + static_cast<int>(std::lround(g.baseline));
        if (g.fill) blitMax(fill, w, h, *g.fill, penX + g.fill->left, baseY - g.fill->top);
        if (outline && g.outline) {
            blitMax(edge, w, h, *g.outline, penX + g.outline->left, baseY - g.outline->top);
        }
    }

    out.pixels.assign(count * 4, 0);
    const Layer shadowLayer(style.shadowColor), edgeLayer(style.outlineColor),
        fillLayer(style.color);
    const bool opaqueFill = style.color.a == 255;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = &out.pixels[static_cast<size_t>(y) * w * 4];
        const uint8_t* f = &fill[static_cast<size_t>(y) * w];
        const uint8_t* e = outline ? &edge[static_cast<size_t>(y) * w] : nullptr;
        // The shadow is the silhouette of text and outline together, shifted by (sx, sy).
        const int uy = y - sy;
        const bool shadowRow = shadow && uy >= 0 && uy < h;
        const uint8_t* sf = shadowRow ? &fill[static_cast<size_t>(uy) * w] : nullptr;
        const uint8_t* se = shadowRow && outline ? &edge[static_cast<size_t>(uy) * w] : nullptr;
        for (int x = 0; x < w; ++x) {
            const unsigned fc = f[x];
            uint8_t* d = row + x * 4;
            if (fc == 255 && opaqueFill) {  // inside a glyph: nothing below shows
                d[0] = static_cast<uint8_t>(fillLayer.r);
                d[1] = static_cast<uint8_t>(fillLayer.g);
                d[2] = static_cast<uint8_t>(fillLayer.b);
                d[3] = 255;
                continue;
            }
            const unsigned ec = e ? e[x] : 0;
            unsigned sc = 0;
            if (sf) {
                const int ux = x - sx;
                if (ux >= 0 && ux < w) sc = se ? std::max(sf[ux], se[ux]) : sf[ux];
            }
            if ((fc | ec | sc) == 0) continue;
            unsigned px[4] = {0, 0, 0, 0};
            if (sc) over(px, shadowLayer, sc);
            if (ec) over(px, edgeLayer, ec);
            if (fc) over(px, fillLayer, fc);
            d[0] = static_cast<uint8_t>(px[0]);
            d[1] = static_cast<uint8_t>(px[1]);
            d[2] = static_cast<uint8_t>(px[2]);
            d[3] = static_cast<uint8_t>(px[3]);
        }
    }
}

TextBitmap TextRenderer::render(std::string_view utf8, const TextStyle& style) {
    TextBitmap bitmap;
    render(layout(utf8, style), style, bitmap);
    return bitmap;
}

const TextBitmap& CachedText::update(TextRenderer& renderer, std::string_view text,
                                     const TextStyle& style, bool* rendered) {
    const uint64_t key = textKey(text, style);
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
