// JPEG through libjpeg-turbo. Large pictures are decoded straight at a reduced scale (the
// decoder's DCT scaling, n/8), so a 12-megapixel photo never needs its full-size buffer when
// the texture limit is smaller; the rest of the way is an area average.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

// After <cstdio>: jpeglib.h uses size_t and FILE without including their headers.
#include <jerror.h>
#include <jpeglib.h>

#include "engine/image/Image.h"

namespace stage::image {

namespace {

// Enough for a progressive 12000 x 9000 photo (about 330 MB of coefficients) and then some.
constexpr long kMaxJpegWorkBytes = 512L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void onJpegError(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are ignored, except the one for a file that ends early: libjpeg would fill the
// rest with grey, and a half-grey photo is worse than none.
void onJpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) onJpegError(info);
}

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The smallest n/8 (n = 1..8) at which the decoded picture still covers the size it will be
// shrunk to (so the final shrink only ever averages), and at most the budget of pixels.
unsigned scaleNumerator(unsigned w, unsigned h, int maxSide) {
    auto scaled = [](unsigned side, unsigned n) { return (side * n + 7) / 8; };
    unsigned n = 8;
    if (maxSide > 0) {
        const double f =
            std::min({1.0, static_cast<double>(maxSide) / w, static_cast<double>(maxSide) / h});
        const auto tw = static_cast<unsigned>(std::lround(w * f));
        const auto th = static_cast<unsigned>(std::lround(h * f));
        while (n > 1 && scaled(w, n - 1) >= tw && scaled(h, n - 1) >= th) --n;
    }
    while (n > 1 && static_cast<long long>(scaled(w, n)) * scaled(h, n) > kMaxDecodedPixels) --n;
    return n;
}

}  // namespace

Image decodeJpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits, std::string* error) {
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
        setError(error, "not a JPEG file");
        return {};
    }
    jpeg_decompress_struct info{};
    ErrorManager err;
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    err.pub.emit_message = onJpegMessage;
    // Declared before setjmp so the longjmp does not skip their lifetime.
    Image img;
    int orientation = 1;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        setError(error, std::string("damaged JPEG: ") + err.message);
        return {};
    }
    jpeg_create_decompress(&info);
    // A progressive file keeps every coefficient of the whole picture while decoding, whatever
    // the output scale: a forged header could ask for gigabytes. Past this the decoder refuses
    // (it has no backing store to spill to).
    info.mem->max_memory_to_use = kMaxJpegWorkBytes;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    const unsigned w = info.image_width, h = info.image_height;
    if (w == 0 || h == 0 || w > static_cast<unsigned>(kMaxSourceSide) ||
        h > static_cast<unsigned>(kMaxSourceSide)) {
        jpeg_destroy_decompress(&info);
        setError(error, "JPEG size " + std::to_string(w) + " x " + std::to_string(h) +
                            " out of range (at most " + std::to_string(kMaxSourceSide) +
                            " on a side)");
        return {};
    }
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) {
            orientation = exifOrientation({m->data, m->data_length});
            if (orientation != 1) break;
        }
    }
    // A turned picture is fitted after turning; the limit is square, so it fits either way.
    info.scale_num = scaleNumerator(w, h, limits.maxSide);
    info.scale_denom = 8;
    // CMYK (Adobe's inverted form, as Photoshop writes it) is converted below; everything
    // else comes out as RGBA directly.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const unsigned ow = info.output_width, oh = info.output_height;
    img.width = static_cast<int>(ow);
    img.height = static_cast<int>(oh);
    img.pixels.resize(static_cast<size_t>(ow) * oh * 4);
    while (info.output_scanline < oh) {
        JSAMPROW row = img.pixels.data() + static_cast<size_t>(info.output_scanline) * ow * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (cmyk) {
        for (size_t i = 0; i + 3 < img.pixels.size(); i += 4) {
            const unsigned k = img.pixels[i + 3];
            for (int c = 0; c < 3; ++c)
                img.pixels[i + c] = static_cast<uint8_t>((img.pixels[i + c] * k + 127) / 255);
            img.pixels[i + 3] = 255;
        }
    }
    // JPEG has no alpha: the pixels are premultiplied as they are.
    img = applyOrientation(std::move(img), orientation);
    if (limits.maxSide > 0) img = shrinkToFit(std::move(img), limits.maxSide);
    return img;
}

}  // namespace stage::image
