/*
 * Turns the layers of an SVG into pictures in three ways: packed onto atlas pages with a JSON
 * manifest, composed into one PNG, or, from finished PNGs, laid out as a sheet. Packing renders
 * one layer at a time, trims it to its visible pixels, sizes its slot, lets the packer place the
 * slots, copies the pixels and then writes pages before the manifest. Pieces, sizes and places
 * share one index throughout, so none of these lists may be reordered or filtered alone. Each job
 * returns an exit code and leaves the reason for a failure in `error`.
 */
#include "AtlasBuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "Packer.h"
#include "PngIo.h"
#include "base/json/JsonOut.h"

namespace {

// One layer cut out of the canvas. A layer with nothing visible still gets an entry, so that
// indexes match and the manifest can list it.
struct Piece {
    std::string id;
    int x = 0, y = 0;  // pixel origin on the scaled canvas
    RgbaImage img;     // empty (w = 0) for a layer without visible pixels
    // Padding pixels the canvas edge cut off on each side (the layer is drawn up to it there).
    int cutLeft = 0, cutTop = 0, cutRight = 0, cutBottom = 0;
};

// On a side cut by the canvas edge the page gets the missing padding as copies of the edge
// pixels, then a gap of padding left transparent. The copies keep the layer's cut edge whole
// when filtering reaches past it (as clamping would for a texture of its own); the gap keeps
// the next layer on the page as far away as an uncut edge's transparent padding would.
PackSize slotOf(const Piece& p, int padding) {
    // With padding 4, a side cut by 2 pixels gets 2 copies and a gap of 4, a margin of 6. An uncut
    // side gets 0, as its padding is already inside the image.
    auto margin = [padding](int cut) { return cut > 0 ? cut + padding : 0; };
    return PackSize{p.img.w,
                    p.img.h,
                    margin(p.cutLeft),
                    margin(p.cutTop),
                    margin(p.cutRight),
                    margin(p.cutBottom)};
}

// Cuts the opaque bounds (alpha > 0) plus padding out of a cairo ARGB32
// surface. Cairo stores premultiplied native-endian words, which is exactly
// the premultiplied colour the atlas keeps; with straight set the colour is
// divided back by alpha (for loaders that premultiply on their own).
Piece trim(cairo_surface_t* s, int padding, bool straight) {
    Piece p;
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // The bounds start inside out, so the first visible pixel sets all four. If there is none, x1
    // stays -1.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        // The stride counts bytes, so the row is found on the byte pointer before the cast to
        // 32-bit pixels.
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return p;
    // The cuts must be measured before the bounds are clamped, which loses that information. With
    // width 100, padding 2 and visible columns 1 to 99, cutLeft is 1 and cutRight is 2; the
    // clamped image then spans columns 0 to 99.
    p.cutLeft = std::max(0, padding - x0);
    p.cutTop = std::max(0, padding - y0);
    p.cutRight = std::max(0, x1 + padding - (w - 1));
    p.cutBottom = std::max(0, y1 + padding - (h - 1));
    x0 = std::max(0, x0 - padding);
    y0 = std::max(0, y0 - padding);
    x1 = std::min(w - 1, x1 + padding);
    y1 = std::min(h - 1, y1 + padding);
    p.x = x0;
    p.y = y0;
    p.img.w = x1 - x0 + 1;
    p.img.h = y1 - y0 + 1;
    p.img.px.resize(static_cast<size_t>(p.img.w) * p.img.h * 4);
    for (int y = 0; y < p.img.h; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y + y0) * stride) + x0;
        uint8_t* o = p.img.px.data() + static_cast<size_t>(y) * p.img.w * 4;
        for (int x = 0; x < p.img.w; ++x) {
            uint32_t v = row[x];
            // Shifts take the channels from the word's value, so the bytes come out as R, G, B, A
            // on either byte order.
            o[4 * x + 0] = static_cast<uint8_t>(v >> 16);
            o[4 * x + 1] = static_cast<uint8_t>(v >> 8);
            o[4 * x + 2] = static_cast<uint8_t>(v);
            o[4 * x + 3] = static_cast<uint8_t>(v >> 24);
            unsigned a = o[4 * x + 3];
            // Alpha 0 would divide by zero and 255 changes nothing. Adding a / 2 rounds to
            // nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap matters if a
            // colour exceeds its alpha.
            if (straight && a > 0 && a < 255)
                for (int c = 0; c < 3; ++c)
                    o[4 * x + c] =
                        static_cast<uint8_t>(std::min(255u, (o[4 * x + c] * 255u + a / 2) / a));
        }
    }
    return p;
}

// Six significant digits without trailing zeros: 1234.5678 becomes 1234.57, and 2.0 becomes 2.
std::string num(double v) {
    std::ostringstream os;
    os << std::setprecision(6) << v;
    return os.str();
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads #rrggbb into fractions of 1, so #ff0000 gives 1, 0, 0. The array is filled pair by pair
// and may be partly written when the result is false.
bool parseColour(const std::string& s, double rgb[3]) {
    if (s.size() != 7 || s[0] != '#') return false;
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        std::string part = s.substr(1 + 2 * static_cast<size_t>(i), 2);
        long v = std::strtol(part.c_str(), &end, 16);
        // strtol stops at the first character that is no hex digit, so anything left over rejects
        // the pair.
        if (*end) return false;
        rgb[i] = static_cast<double>(v) / 255.0;
    }
    return true;
}

// The surface stays the caller's to destroy, on failure as well.
int writeCairoPng(cairo_surface_t* s, const std::string& path, std::string& error) {
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + path;
        return kExitOutput;
    }
    return kExitOk;
}

}  // namespace

std::string jsonEscape(const std::string& s) {
    const std::string literal = kiraru::json::quoted(s);
    return literal.substr(1, literal.size() - 2);  // the manifest writes its own quotes
}

// Files are written as the job goes on, so a late failure can leave pages on disk without a new
// manifest.
int runPack(const PackJob& job, std::string& error) {
    // Zero must be refused here because the manifest divides by the scale.
    if (job.scale <= 0 || job.scale > 8) {
        error = "scale must be in (0, 8]";
        return kExitUsage;
    }
    std::unique_ptr<SvgLayers> svg = SvgLayers::load(job.svg, error);
    if (!svg) return kExitInput;
    // The order of this list becomes the "order" value in the manifest.
    std::vector<std::string> ids = job.layers.empty() ? svg->layerIds() : job.layers;

    std::vector<Piece> pieces;
    for (const std::string& id : ids) {
        cairo_surface_t* s = svg->renderLayer(id, job.scale, error);
        if (!s) return kExitInput;
        pieces.push_back(trim(s, job.padding, job.straight));
        pieces.back().id = id;
        // The rendered surface is released before the next layer; just the trimmed copy is kept.
        cairo_surface_destroy(s);
    }

    std::vector<PackSize> sizes;
    for (const Piece& p : pieces) sizes.push_back(slotOf(p, job.padding));
    PackResult packed = packRects(sizes, job.maxSide);
    if (!packed.ok) {
        // Name the layer rather than the index.
        for (size_t i = 0; i < pieces.size(); ++i) {
            // Margins count too: an image 1020 wide with a left margin of 6 needs 1026 and does
            // not fit a side of 1024.
            const PackSize& s = sizes[i];
            const int w = s.w + s.left + s.right, h = s.h + s.top + s.bottom;
            if (w > job.maxSide || h > job.maxSide) {
                error = "layer \"" + pieces[i].id + "\" takes " + std::to_string(w) + "x" +
                        std::to_string(h) + " pixels, larger than an atlas (" +
                        std::to_string(job.maxSide) + "); lower --scale";
                return kExitTooBig;
            }
        }
        // No single layer is too large, so the packer's own message is passed on.
        error = packed.error;
        return kExitTooBig;
    }

    std::vector<RgbaImage> pages(packed.pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].w = packed.pages[i].w;
        pages[i].h = packed.pages[i].h;
        // Zero bytes make the page fully transparent, which leaves the gaps between slots clear.
        pages[i].px.assign(static_cast<size_t>(pages[i].w) * pages[i].h * 4, 0);
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        const PackPlace& pl = packed.places[i];
        // A negative page means the piece has no place. The clamps below also need at least one
        // row and one column.
        if (pl.page < 0) continue;
        RgbaImage& page = pages[static_cast<size_t>(pl.page)];
        const Piece& p = pieces[i];
        const RgbaImage& img = p.img;
        // The rectangle and, on cut sides, the copies of its edge (nearest pixel inside).
        for (int y = -p.cutTop; y < img.h + p.cutBottom; ++y) {
            // The place is the image's corner, not the slot's, so negative y reaches into the
            // margin. With pl.y 10 and cutTop 2, rows 8 and 9 repeat image row 0. Where two cut
            // sides meet, the corner pixel fills the block.
            const int sy = std::clamp(y, 0, img.h - 1);
            for (int x = -p.cutLeft; x < img.w + p.cutRight; ++x) {
                const int sx = std::clamp(x, 0, img.w - 1);
                std::memcpy(
                    page.px.data() + (static_cast<size_t>(pl.y + y) * page.w + pl.x + x) * 4,
                    img.px.data() + (static_cast<size_t>(sy) * img.w + sx) * 4, 4);
            }
        }
    }

    std::ostringstream js;
    js << "{\n  \"source\": \"" << jsonEscape(baseName(job.svg)) << "\",\n"
       << "  \"canvas\": {\"width\": " << num(svg->canvasWidth())
       << ", \"height\": " << num(svg->canvasHeight()) << "},\n"
       << "  \"scale\": " << num(job.scale)
       << ",\n  \"premultiplied\": " << (job.straight ? "false" : "true") << ",\n  \"atlases\": [";
    for (size_t i = 0; i < pages.size(); ++i) {
        char file[32];
        // Pages are numbered from _00; the number simply grows wider from 100 on.
        std::snprintf(file, sizeof file, "_%02zu.png", i);
        std::string name = job.name + file;
        // The last argument tells the writer whether the colours are premultiplied, and must agree
        // with trim and the manifest's flag.
        std::string err = writeRgbaPng(job.outDir + "/" + name, pages[i], !job.straight);
        if (!err.empty()) {
            error = err;
            return kExitOutput;
        }
        js << (i ? "," : "") << "\n    {\"file\": \"" << jsonEscape(name)
           << "\", \"width\": " << pages[i].w << ", \"height\": " << pages[i].h << "}";
    }
    js << "\n  ],\n  \"layers\": [";
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        const PackPlace& pl = packed.places[i];
        js << (i ? "," : "") << "\n    {\"id\": \"" << jsonEscape(p.id) << "\", \"order\": " << i
           << ", \"atlas\": " << pl.page;
        if (pl.page >= 0) {
            // "rect" is in page pixels and leaves out the margins; "canvas" is the same area in
            // unscaled units, padding included. At scale 2, a piece at x 30 and 101 wide is
            // written as 15 and 50.5.
            js << ", \"rect\": {\"x\": " << pl.x << ", \"y\": " << pl.y << ", \"w\": " << p.img.w
               << ", \"h\": " << p.img.h << "}, \"canvas\": {\"x\": " << num(p.x / job.scale)
               << ", \"y\": " << num(p.y / job.scale) << ", \"w\": " << num(p.img.w / job.scale)
               << ", \"h\": " << num(p.img.h / job.scale) << "}";
        }
        js << "}";
    }
    js << "\n  ]\n}\n";
    std::string manifest = job.outDir + "/" + job.name + ".json";
    std::ofstream out(manifest, std::ios::binary);
    out << js.str();
    // Closing first flushes the buffer, so the test below also catches a write that fails at the
    // very end. A failed open is caught there too.
    out.close();
    if (!out) {
        error = "cannot write " + manifest;
        return kExitOutput;
    }
    return kExitOk;
}

int runComposite(const CompositeJob& job, std::string& error) {
    double bg[3];
    // bg is filled just when a background is given, and is read below under the same condition.
    if (!job.background.empty() && !parseColour(job.background, bg)) {
        error = "background must look like #rrggbb";
        return kExitUsage;
    }
    if (job.scale <= 0 || job.scale > 8) {
        error = "scale must be in (0, 8]";
        return kExitUsage;
    }
    std::unique_ptr<SvgLayers> svg = SvgLayers::load(job.svg, error);
    if (!svg) return kExitInput;
    cairo_surface_t* s = svg->renderComposite(job.layers.empty() ? svg->layerIds() : job.layers,
                                              job.scale, job.offsets, error);
    if (!s) return kExitInput;
    if (!job.background.empty()) {
        // A surface without alpha, filled with the colour before the layers are painted over it,
        // gives an opaque picture. It then takes the place of s, so one destroy at the end serves
        // both paths.
        cairo_surface_t* flat =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s),
                                       cairo_image_surface_get_height(s));
        cairo_t* cr = cairo_create(flat);
        cairo_set_source_rgb(cr, bg[0], bg[1], bg[2]);
        cairo_paint(cr);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        s = flat;
    }
    int rc = writeCairoPng(s, job.out, error);
    cairo_surface_destroy(s);
    return rc;
}

int runSheet(const SheetJob& job, std::string& error) {
    double bg[3];
    // Unlike in runComposite, the background is required: an empty string fails to parse.
    if (!parseColour(job.background, bg)) {
        error = "background must look like #rrggbb";
        return kExitUsage;
    }
    // Both conditions keep cols at 1 or more, which the row count and the cell positions divide
    // by.
    if (job.inputs.empty() || job.columns < 1) {
        error = "a sheet needs at least one picture and one column";
        return kExitUsage;
    }
    std::vector<cairo_surface_t*> pics;
    // Frees the pictures loaded so far, both after a failed load and once the sheet is drawn.
    auto release = [&] {
        for (cairo_surface_t* p : pics) cairo_surface_destroy(p);
    };
    int widest = 0;
    for (const std::string& in : job.inputs) {
        cairo_surface_t* p = cairo_image_surface_create_from_png(in.c_str());
        if (cairo_surface_status(p) != CAIRO_STATUS_SUCCESS) {
            // cairo reports failure through a surface in an error state. This one is not yet in
            // pics, so release would miss it.
            cairo_surface_destroy(p);
            release();
            error = in + ": not a readable PNG";
            return kExitInput;
        }
        pics.push_back(p);
        widest = std::max(widest, cairo_image_surface_get_width(p));
    }
    int cellW = job.cellWidth > 0 ? job.cellWidth : widest;
    double cellH = 0;
    // Pictures are scaled to the cell width, and the tallest result sets the height of each row.
    // At cell width 200, a 400x300 picture needs 150.
    for (cairo_surface_t* p : pics)
        cellH = std::max(cellH, cairo_image_surface_get_height(p) * static_cast<double>(cellW) /
                                    cairo_image_surface_get_width(p));
    // No more columns than pictures, so a short list leaves no empty columns.
    int cols = std::min(job.columns, static_cast<int>(pics.size()));
    // Division rounded up: 7 pictures in 3 columns give (7 + 2) / 3 = 3 rows.
    int rows = (static_cast<int>(pics.size()) + cols - 1) / cols;
    const int gap = 16;
    // One gap more than there are columns, to frame the outer edges: 3 columns of 200 give 600 +
    // 64 = 664.
    int W = cols * cellW + (cols + 1) * gap;
    int H = rows * static_cast<int>(std::ceil(cellH)) + (rows + 1) * gap;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, bg[0], bg[1], bg[2]);
    cairo_paint(cr);
    for (size_t i = 0; i < pics.size(); ++i) {
        int c = static_cast<int>(i) % cols, r = static_cast<int>(i) / cols;
        double k = static_cast<double>(cellW) / cairo_image_surface_get_width(pics[i]);
        cairo_save(cr);
        // Moving before scaling keeps the offsets in sheet pixels. The row step must round cellH
        // up just as H does, or the rows would not match the sheet's height.
        cairo_translate(cr, gap + c * (cellW + gap), gap + r * (std::ceil(cellH) + gap));
        cairo_scale(cr, k, k);
        cairo_set_source_surface(cr, pics[i], 0, 0);
        // The filter belongs to the source pattern, so it has to be set again after each new
        // source.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        // Undoes the move and scale, which would otherwise add up from picture to picture.
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    release();
    int rc = writeCairoPng(sheet, job.out, error);
    cairo_surface_destroy(sheet);
    return rc;
}
