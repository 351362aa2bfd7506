#pragma once
// JPEG fixtures made in the test with libjpeg's encoder: baseline or progressive, with an
// optional EXIF orientation segment, and helpers to damage them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>

namespace jpegtest {

struct Rgb {
    uint8_t r, g, b;
};

// The APP1 payload "Exif\0\0" + a TIFF header and one IFD holding only the orientation tag.
inline std::vector<uint8_t> exifWithOrientation(int orientation, bool bigEndian = false) {
    std::vector<uint8_t> p = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](unsigned v) {
        if (bigEndian) {
            p.push_back(static_cast<uint8_t>(v >> 8)), p.push_back(static_cast<uint8_t>(v));
        } else {
            p.push_back(static_cast<uint8_t>(v)), p.push_back(static_cast<uint8_t>(v >> 8));
        }
    };
    auto u32 = [&](unsigned v) {
        if (bigEndian) {
            u16(v >> 16), u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF), u16(v >> 16);
        }
    };
    if (bigEndian) {
        p.insert(p.end(), {'M', 'M'});
    } else {
        p.insert(p.end(), {'I', 'I'});
    }
    u16(42);
    u32(8);       // IFD0 right after the header
    u16(1);       // one entry
    u16(0x0112);  // Orientation
    u16(3);       // SHORT
    u32(1);
    u16(static_cast<unsigned>(orientation));
    u16(0);  // padding of the 4-byte value field
    u32(0);  // no next IFD
    return p;
}

// Encodes w x h pixels given by `pixel(x, y)`.
inline std::vector<uint8_t> encodeJpeg(int w, int h, const std::function<Rgb(int, int)>& pixel,
                                       bool progressive = false,
                                       const std::vector<uint8_t>& app1 = {}, int quality = 95) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (!app1.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb c = pixel(x, y);
            row[x * 3] = c.r, row[x * 3 + 1] = c.g, row[x * 3 + 2] = c.b;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// Rewrites the frame header's size (the first SOF0/SOF2 marker).
inline void patchSize(std::vector<uint8_t>& jpeg, unsigned w, unsigned h) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<uint8_t>(h >> 8), jpeg[i + 6] = static_cast<uint8_t>(h);
            jpeg[i + 7] = static_cast<uint8_t>(w >> 8), jpeg[i + 8] = static_cast<uint8_t>(w);
            return;
        }
    }
}

}  // namespace jpegtest
