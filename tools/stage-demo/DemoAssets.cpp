/*
 * Draws the demo's button, edit box and animation pictures pixel by pixel, computes two sine
 * tones, and writes them all as PNG and WAV files. The folders are made first, since the files go
 * straight into them. Shapes are drawn by distance: each pixel's distance from a centre or an
 * inner rectangle gives its coverage, which becomes alpha and scales the colour. The sound paths
 * come from the demo's layout constants, so the scene plays the same files that are written here.
 */
#include "DemoAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "DemoLayout.h"
#include "engine/image/Image.h"

namespace stage_demo {

namespace {

namespace fs = std::filesystem;

// Straight colour; the drawing functions multiply it by alpha as they store each pixel.
struct Rgba {
    uint8_t r, g, b, a;
};

// A rounded rectangle with a darker border (premultiplied pixels).
stage::image::Image roundedRect(int w, int h, Rgba fill, Rgba border, float radius) {
    stage::image::Image img{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // The nearest point of the rectangle inset by radius on every side. Its distance d is
            // 0 in the middle and grows outwards, round at the corners. clamp needs low <= high,
            // so radius may be at most half the shorter side: 24 fits a height of 70.
            const float cx = std::clamp(px, radius, w - radius);
            const float cy = std::clamp(py, radius, h - radius);
            const float d = std::hypot(px - cx, py - cy);
            // A ramp one pixel wide smooths the outline: coverage is 1 up to radius - 0.5, one
            // half at radius and 0 from radius + 0.5.
            const float inside = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            // The border is 4 pixels wide. With radius 16, a pixel centre 3.5 from the side has d
            // = 12.5 and is border; the next one has 11.5 and is fill.
            const bool edge = d > radius - 4 || px < 4 || py < 4 || px > w - 4 || py > h - 4;
            const Rgba c = edge ? border : fill;
            const float a = inside * c.a / 255.0f;
            uint8_t* p = &img.pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(c.r * a);
            p[1] = static_cast<uint8_t>(c.g * a);
            p[2] = static_cast<uint8_t>(c.b * a);
            p[3] = static_cast<uint8_t>(255 * a);
        }
    }
    return img;
}

// Four 64 x 64 frames side by side, each a differently coloured disc.
stage::image::Image sheet() {
    constexpr int kSide = 64;
    const Rgba colours[4] = {
        {255, 60, 65, 255}, {207, 255, 60, 255}, {60, 255, 74, 255}, {60, 124, 255, 255}};
    stage::image::Image img{kSide * 4, kSide, std::vector<uint8_t>(kSide * 4 * kSide * 4)};
    for (int f = 0; f < 4; ++f) {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const float d = std::hypot(x + 0.5f - kSide / 2.0f, y + 0.5f - kSide / 2.0f);
                // Opaque up to 29 pixels from the centre and clear from 30, so that neighbouring
                // discs do not touch in the sheet.
                const float a = std::clamp(kSide / 2.0f - 2 - d, 0.0f, 1.0f);
                // A row of the sheet is four frames wide, so the first pixel of frame 1 is pixel
                // 64, at byte 256.
                uint8_t* p = &img.pixels[(static_cast<size_t>(y) * kSide * 4 + f * kSide + x) * 4];
                p[0] = static_cast<uint8_t>(colours[f].r * a);
                p[1] = static_cast<uint8_t>(colours[f].g * a);
                p[2] = static_cast<uint8_t>(colours[f].b * a);
                p[3] = static_cast<uint8_t>(255 * a);
            }
        }
    }
    return img;
}

// Low byte first, as WAV needs, whatever the byte order of the machine: 0x1234 is written as 34
// 12.
void put16(std::ofstream& out, uint16_t v) {
    out.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8));
}
void put32(std::ofstream& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// 16-bit mono PCM sine tone with a short fade at both ends.
bool writeTone(const fs::path& path, double seconds, double hz) {
    constexpr uint32_t kRate = 22050;
    // The fraction is dropped: 0.15 s gives 3307 frames and 3 s gives 66150.
    const auto frames = static_cast<uint32_t>(seconds * kRate);
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 more header bytes and two bytes a frame.
    // For 3307 frames that is 36 + 6614 = 6650.
    put32(out, 36 + frames * 2);
    out.write("WAVEfmt ", 8);
    // The format block has 16 bytes: PCM, one channel, frame rate, bytes per second, bytes per
    // frame and bits per sample. The rate is doubled because a frame takes two bytes.
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Rises over the first 10 ms and falls over the last 10, so the tone starts and ends near
        // silence without a click. At t = 0.005 the factor is 0.5.
        const double fade = std::min({1.0, t / 0.01, (seconds - t) / 0.01});
        const double v = std::sin(2 * 3.141592653589793 * hz * t) * 0.3 * std::max(0.0, fade);
        // The peak is 0.3 × 32767, about 9830, well within int16_t. Going through int16_t keeps
        // the sign bits of negative samples.
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
    }
    return static_cast<bool>(out);
}

}  // namespace

bool writeDemoAssets(const std::string& folder) {
    std::error_code ec;
    const fs::path root(folder);
    for (const char* sub : {"img", "se", "voice"}) fs::create_directories(root / sub, ec);
    if (ec) return false;
    using stage::image::savePng;
    bool ok = true;
    const std::string img = (root / "img").string() + "/";
    // &= does not short-circuit, so one failed file does not stop the others from being written;
    // the result is still false.
    ok &= savePng(img + "button.png",
                  roundedRect(150, 60, {90, 200, 120, 255}, {40, 110, 60, 255}, 16));
    ok &= savePng(img + "button_pressed.png",
                  roundedRect(150, 60, {40, 120, 70, 255}, {20, 70, 40, 255}, 16));
    ok &= savePng(img + "button_disabled.png",
                  roundedRect(150, 60, {120, 120, 120, 255}, {80, 80, 80, 255}, 16));
    ok &= savePng(img + "edit_box.png",
                  roundedRect(520, 70, {255, 255, 255, 255}, {180, 180, 190, 255}, 24));
    ok &= savePng(img + "sheet.png", sheet());
    ok &= writeTone(root / kEffectSound, 0.15, 880);
    ok &= writeTone(root / kVoiceSound, 3.0, 440);
    return ok;
}

}  // namespace stage_demo
