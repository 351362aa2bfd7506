/*
 * Turns a PNG file into a GL texture holding premultiplied colour. The file is decoded to plain
 * RGBA8 first, and a text mark inside it is looked up on the way. The requested mode and that mark
 * then decide whether the pixels are multiplied by alpha before the upload. Decoding errors, both
 * libpng's and the reader's own, jump back to a single recovery point that frees the libpng
 * structures and builds the message.
 */
#include "TextureLoad.h"

#include <GLES2/gl2.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/image/Image.h"

namespace puppet::tool {

namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed fopen needs no test here.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng requires that an error handler does not return, so this jumps to the setjmp in readPng.
// The text is copied first into the string that was handed over as the error pointer.
void onError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) *text = message;
    png_longjmp(png, 1);
}

// Given no handler, libpng would print its warnings to standard error.
void onWarning(png_structp, png_const_charp) {}

// RGBA8 exactly as stored (no premultiplication), and whether the file marks its colour as
// premultiplied. The engine's loader premultiplies every file, which would do it twice here.
bool readPng(const std::string& path, stage::image::Image* img, bool* marked, std::string* error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *error = "cannot open " + path;
        return false;
    }
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        *error = path + " is not a PNG file";
        return false;
    }
    std::string message;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "out of memory";
        return false;
    }
    // Declared before setjmp, like message, so that an error jump does not leave the scope of a
    // live C++ object and skip its destructor.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = path + ": damaged PNG: " + message;
        return false;
    }
    png_init_io(png, file.get());
    // The eight signature bytes have already been read from the file, so libpng must be told not
    // to expect them.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    // png_error also lands in the recovery branch above. The limit is tested before the allocation
    // and caps it at 16384 × 16384 × 4 bytes, which is 1 GiB.
    if (w == 0 || h == 0 || w > 16384 || h > 16384) png_error(png, "image size out of range");
    // Together these bring every PNG colour type to four bytes a pixel: palettes and low bit
    // depths are expanded, 16-bit samples are cut to 8, grey becomes RGB, and a missing alpha
    // channel is filled with 255. png_read_update_info must follow them so that the row size
    // tested next is the converted one.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected row layout");
    img->width = int(w);
    img->height = int(h);
    img->pixels.assign(size_t(w) * h * 4, 0);
    rows.resize(h);
    // The rows point straight into img->pixels, which must therefore not be resized until reading
    // is done.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = img->pixels.data() + size_t(y) * w * 4;
    png_read_image(png, rows.data());
    // Text chunks may follow the image data, so the texts are asked for only after this. They
    // belong to info and must be compared before it is destroyed.
    png_read_end(png, info);
    *marked = false;
    png_textp texts = nullptr;
    int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(texts[i].key, "Comment") == 0 && texts[i].text &&
            std::strcmp(texts[i].text, "premultiplied alpha") == 0)
            *marked = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool parseTextureAlpha(const char* text, TextureAlpha* out) {
    if (std::strcmp(text, "auto") == 0) {
        *out = TextureAlpha::Auto;
    } else if (std::strcmp(text, "premultiplied") == 0) {
        *out = TextureAlpha::Premultiplied;
    } else if (std::strcmp(text, "straight") == 0) {
        *out = TextureAlpha::Straight;
    } else {
        return false;
    }
    return true;
}

uint32_t loadTexturePng(const std::string& path, TextureAlpha alpha, std::string* error,
                        bool* wasPremultiplied) {
    stage::image::Image img;
    bool marked = false;
    if (!readPng(path, &img, &marked, error)) return 0;
    // An explicit mode overrides the mark in the file; only Auto looks at it.
    bool premultiplied =
        alpha == TextureAlpha::Premultiplied || (alpha == TextureAlpha::Auto && marked);
    if (!premultiplied) stage::image::premultiply(img.pixels);
    if (wasPremultiplied) *wasPremultiplied = premultiplied;
    // Mipmaps and filtering as the character manager sets up its textures.
    uint32_t name = stage::image::uploadTexture(img, true);
    if (!name) *error = "cannot create a texture for " + path;
    return name;
}

}  // namespace puppet::tool
