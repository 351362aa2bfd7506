/*
 * Converts PNG data to 8-bit RGBA with premultiplied alpha, and writes pixels back out as PNG
 * files. loadPng reads a whole file into memory and passes it to decodePng, which lets libpng pull
 * the bytes through readFromMemory. Decoding and saving each set a setjmp point; onPngError stores
 * the message and jumps there, where the libpng structs are freed and the optional error string is
 * filled. Pixels are premultiplied on the way in unless a text chunk marks them as already done,
 * and savePng can undo that on the way out.
 */
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/image/Image.h"

namespace stage::image {

namespace {

// The unread part of the input; offset stays at or below bytes.size(), which the subtraction in
// readFromMemory relies on.
struct ReadState {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    // Comparing against what is left, rather than adding offset and length, cannot wrap around for
    // a huge length. png_error does not return, so the copy below runs only when enough bytes
    // remain.
    if (state->bytes.size() - state->offset < length) png_error(png, "unexpected end of data");
    std::memcpy(out, state->bytes.data() + state->offset, length);
    state->offset += length;
}

// libpng reports through longjmp; the message is kept for the caller.
void onPngError(png_structp png, png_const_charp message) {
    // The error pointer is the std::string given when the read or write struct was created. It
    // must outlive the jump, so both users declare it before their setjmp.
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) *text = message;
    png_longjmp(png, 1);
}

// With a handler of its own, libpng does not print warnings to stderr.
void onPngWarning(png_structp, png_const_charp) {}

// The atlas tool writes premultiplied colour and says so in a text chunk.
bool markedPremultiplied(png_structp png, png_infop info) {
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        if (texts[i].key && texts[i].text && std::strcmp(texts[i].key, "Comment") == 0 &&
            std::strcmp(texts[i].text, kPremultipliedMark) == 0)
            return true;
    }
    return false;
}

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

// Works in place and rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. Opaque
// pixels would not change, so they are skipped, and so is a trailing group of fewer than four
// bytes.
void premultiply(std::span<uint8_t> rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
}

// The inverse of premultiply, up to rounding: 100 at alpha 128 gives (25500 + 64) / 128 = 199, not
// the 200 it began as.
void unpremultiply(std::span<uint8_t> rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) continue;
        // The colour under zero alpha cannot be recovered, and dividing by it is impossible, so
        // the pixel becomes clear black.
        if (a == 0) {
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            // A colour above its alpha is not valid premultiplied data and would overflow a byte:
            // 200 at alpha 100 gives 510, stored as 255.
            const unsigned v = (rgba[i + c] * 255u + a / 2) / a;
            rgba[i + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

// Returns an empty image on failure, which is what loadPng tests for. The length is checked first
// because the signature test reads eight bytes.
Image decodePng(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        setError(error, "not a PNG file");
        return {};
    }
    std::string message;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, onPngError, onPngWarning);
    if (!png) {
        setError(error, "out of memory");
        return {};
    }
    png_infop info = png_create_info_struct(png);
    ReadState state{bytes, 0};
    // Declared before setjmp so the longjmp does not skip their lifetime.
    Image img;
    std::vector<png_bytep> rows;
    // Errors from libpng and the png_error calls below both land here, so a bad size is also
    // reported with the "damaged PNG" prefix.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        setError(error, "damaged PNG: " + message);
        return {};
    }
    png_set_read_fn(png, &state, readFromMemory);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    // Guard the allocation below against absurd headers.
    if (w == 0 || h == 0 || w > static_cast<png_uint_32>(kMaxSourceSide) ||
        h > static_cast<png_uint_32>(kMaxSourceSide) ||
        static_cast<long long>(w) * h > kMaxDecodedPixels)
        png_error(png, "image size out of range");
    const int colorType = png_get_color_type(png, info);
    // From here to png_read_update_info, the transforms bring each colour type and bit depth to
    // four 8-bit channels.
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Turns palette transparency or a single transparent colour into a real alpha channel; the
    // filler below then supplies opaque alpha only to pictures that still have none.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow all the transforms and precede png_get_rowbytes, which otherwise reports the row
    // size of the stored format.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
        png_error(png, "unexpected row layout");

    img.width = static_cast<int>(w);
    img.height = static_cast<int>(h);
    img.pixels.resize(static_cast<size_t>(w) * h * 4);
    // Each entry points straight into img.pixels, so libpng writes rows in place; resizing the
    // pixels after this would leave the pointers dangling.
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = img.pixels.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, info);  // with info: text chunks after the pixels count too
    const bool marked = markedPremultiplied(png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    // Premultiplying marked pixels a second time would darken them: 200 at alpha 128 would go to
    // 100 and then to 50.
    if (!marked) premultiply(img.pixels);
    return img;
}

Image loadPng(const std::string& path, std::string* error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        setError(error, "cannot open " + path);
        return {};
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file.get())) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::string why;
    Image img = decodePng(bytes, &why);
    // An empty file also ends here, since decodePng rejects anything shorter than the signature.
    if (img.empty()) setError(error, path + ": " + why);
    return img;
}

// Needs at least width x height x 4 bytes and ignores any beyond that. No premultiplied mark is
// written, so decodePng multiplies the colours again on loading.
bool savePng(const std::string& path, int width, int height, std::span<const uint8_t> pixels,
             bool premultiplied, std::string* error) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height * 4) {
        setError(error, "savePng: no pixels");
        return false;
    }
    // A copy, because unpremultiply works in place and the caller's pixels must stay as they are.
    std::vector<uint8_t> data(pixels.begin(),
                              pixels.begin() + static_cast<ptrdiff_t>(width) * height * 4);
    if (premultiplied) unpremultiply(data);

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        setError(error, "cannot write " + path);
        return false;
    }
    std::string message;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // The order of the tests matters: png_jmpbuf may only be used once png is known to exist. A
    // later write error also arrives here, and the partial file is deleted.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path.c_str());
        setError(error, "PNG write failed: " + message);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = data.data() + static_cast<size_t>(y) * width * 4;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show up only now.
    if (std::fclose(file) != 0) {
        std::remove(path.c_str());
        setError(error, "cannot finish " + path);
        return false;
    }
    return true;
}

}  // namespace stage::image
