/*
 * Writes and reads 8-bit RGBA pictures through libpng, giving an empty string for success and a
 * reason otherwise. Both directions open the file, create the libpng structs, set a jump target
 * for its errors and then move the pixels, destroying the structs before they return.
 */
#include "PngIo.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

// Closes the file on each return path. The result of fclose is dropped here, which is why the
// writer flushes explicitly.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

std::string writeRgbaPng(const std::string& path, const RgbaImage& img, bool premultiplied) {
    // Rows are later read straight out of px, so its size has to match exactly. The cast makes the
    // product size_t arithmetic instead of int.
    if (img.w <= 0 || img.h <= 0 || img.px.size() != static_cast<size_t>(img.w) * img.h * 4)
        return "image has no pixels";
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) return "cannot open " + path + " for writing";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null when either create call failed, so one test covers both.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "libpng could not start";
    }
    // libpng reports errors by jumping back to this point, where setjmp then returns non-zero. It
    // must be set before the first call that can fail this way.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "libpng failed writing " + path;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.w), static_cast<png_uint_32>(img.h), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("premultiplied alpha");
    // The text has to be attached before png_write_info, which writes it ahead of the pixels.
    if (premultiplied) png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    for (int y = 0; y < img.h; ++y)
        png_write_row(png, img.px.data() + static_cast<size_t>(y) * img.w * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Data may still sit in the stdio buffer; flushing brings a full disk to light while it can
    // still be reported.
    if (std::fflush(f.get()) != 0) return "cannot write " + path;
    return "";
}

std::string readRgbaPng(const std::string& path, RgbaImage& out) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return "cannot open " + path;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "libpng could not start";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return path + " is not a readable PNG";
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    // These four steps bring the PNG colour types to four bytes per pixel: palettes, low bit
    // depths and transparency entries are expanded, 16-bit samples cut to 8, grey becomes RGB, and
    // pictures without alpha get 255.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // Applies the requested conversions to info; the row layout below depends on it.
    png_read_update_info(png, info);
    out.w = static_cast<int>(png_get_image_width(png, info));
    out.h = static_cast<int>(png_get_image_height(png, info));
    // out is changed before decoding is finished, so its content counts only when "" is returned.
    out.px.assign(static_cast<size_t>(out.w) * out.h * 4, 0);
    std::vector<png_bytep> rows(static_cast<size_t>(out.h));
    for (int y = 0; y < out.h; ++y)
        rows[static_cast<size_t>(y)] = out.px.data() + static_cast<size_t>(y) * out.w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return "";
}
