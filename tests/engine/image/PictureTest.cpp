// Pictures from files: the decoder chosen by content, EXIF orientations, progressive JPEG,
// shrinking to a size limit, and every kind of file that must be refused cleanly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/gl/HeadlessContext.h"
#include "engine/image/Image.h"
#include "image/JpegFixtures.h"

namespace stage::image {
namespace {

namespace fs = std::filesystem;
using jpegtest::encodeJpeg;
using jpegtest::exifWithOrientation;
using jpegtest::Rgb;

// Paints four-coloured pictures, encodes them as JPEG or PNG, runs them through the decoder and
// samples the middle of each quarter, so that a wrong turn or swapped channels show up as wrong
// colours. One helper paints a grid, another rearranges it the way a rotated photo is stored, and
// a third checks the decoded result. Other tests hand over damaged or forged files and expect an
// empty image with a telling error. Files go into the folder created here on demand.
fs::path tmp(const std::string& name) {
    const fs::path dir = fs::path(KIRARU_BINARY_DIR) / "test-tmp" / "picture";
    fs::create_directories(dir);
    return dir / name;
}

void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    // The unnamed stream closes at the end of the statement, so the file is complete when the
    // caller goes on to load it.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Four colours in a 2 x 2 grid of quarters, grid[row][column].
using Grid = std::array<std::array<Rgb, 2>, 2>;
// Any two of these differ by at least 210 in some channel, so a check with a tolerance of 40
// forgives JPEG loss but not a misplaced quarter.
constexpr Rgb kRed{230, 20, 20}, kGreen{20, 200, 20}, kBlue{20, 20, 230}, kWhite{250, 250, 250};
constexpr Grid kUpright = {{{kRed, kGreen}, {kBlue, kWhite}}};

std::function<Rgb(int, int)> quarters(const Grid& g, int w, int h) {
    // Integer division picks the half: with w = 64, x = 31 gives 62 / 64 = 0 and x = 32 gives 1.
    // The grid is captured by value, so a temporary may be passed in.
    return [g, w, h](int x, int y) { return g[y * 2 / h][x * 2 / w]; };
}

// What a camera stores so that a viewer applying `orientation` shows kUpright: the inverse of
// the viewer's turn (0th row / 0th column table of the EXIF standard), on the quarter grid.
Grid storedFor(int orientation) {
    Grid s{};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            Rgb v{};
            switch (orientation) {
                case 1:
                    v = kUpright[r][c];
                    break;
                case 2:
                    v = kUpright[r][1 - c];
                    break;  // mirrored
                case 3:
                    v = kUpright[1 - r][1 - c];
                    break;  // upside down
                case 4:
                    v = kUpright[1 - r][c];
                    break;  // mirrored vertically
                case 5:
                    v = kUpright[c][r];
                    break;  // transposed
                // The turns 6 and 8 undo each other, while the other orientations undo themselves,
                // so these two are the ones that can be swapped by mistake. Here the stored top
                // left is kUpright[0][1], green; a clockwise turn carries it to the top right,
                // where green belongs.
                case 6:
                    v = kUpright[c][1 - r];
                    break;  // to be turned clockwise
                case 7:
                    v = kUpright[1 - c][1 - r];
                    break;  // transversed
                case 8:
                    v = kUpright[1 - c][r];
                    break;  // to be turned anticlockwise
            }
            s[r][c] = v;
        }
    }
    return s;
}

void expectQuarters(const Image& img, const Grid& g, int tolerance = 40) {
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            // Centres of the quarters, away from the edges where compression and shrinking mix
            // colours: for 64 x 32, x is 16 or 48 and y is 8 or 24. The image must not be empty,
            // which callers assert first.
            const int x = img.width * (2 * c + 1) / 4, y = img.height * (2 * r + 1) / 4;
            const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
            SCOPED_TRACE("quarter " + std::to_string(r) + "," + std::to_string(c));
            EXPECT_NEAR(p[0], g[r][c].r, tolerance);
            EXPECT_NEAR(p[1], g[r][c].g, tolerance);
            EXPECT_NEAR(p[2], g[r][c].b, tolerance);
            EXPECT_EQ(p[3], 255);
        }
    }
}

TEST(Picture, EveryEXIFOrientationComesOutUpright) {
    for (bool bigEndian : {false, true}) {
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE("orientation " + std::to_string(o) + (bigEndian ? " MM" : " II"));
            // Upright 64 x 32; turned orientations are stored 32 x 64.
            const bool turned = o >= 5;
            const int sw = turned ? 32 : 64, sh = turned ? 64 : 32;
            const auto bytes = encodeJpeg(sw, sh, quarters(storedFor(o), sw, sh), false,
                                          exifWithOrientation(o, bigEndian));
            std::string error;
            const Image img = decodeImage(bytes, {}, &error);
            ASSERT_FALSE(img.empty()) << error;
            // Orientations 5 to 8 are stored as 32 x 64, so for them the size alone shows that the
            // picture was turned. For the others only the colours can tell.
            EXPECT_EQ(img.width, 64);
            EXPECT_EQ(img.height, 32);
            expectQuarters(img, kUpright);
        }
    }
}

TEST(Picture, TableOfFilesLoadsOrIsRefusedCleanly) {
    const auto baseline = encodeJpeg(64, 32, quarters(kUpright, 64, 32));
    const auto progressive = encodeJpeg(64, 32, quarters(kUpright, 64, 32), true);
    // An orientation tag that is out of range is ignored.
    const auto badTag =
        encodeJpeg(64, 32, quarters(kUpright, 64, 32), false, exifWithOrientation(9));
    // Only the size in the header changes; the compressed data still describes 64 x 32 pixels.
    std::vector<uint8_t> huge = baseline;
    jpegtest::patchSize(huge, 30000, 30000);
    std::vector<uint8_t> zero = baseline;
    jpegtest::patchSize(zero, 0, 32);
    const std::vector<uint8_t> truncated(
        baseline.begin(), baseline.begin() + static_cast<long>(baseline.size() * 2 / 3));
    std::vector<uint8_t> scrambled = baseline;
    // The first 20 bytes stay, so the data still begins as a JPEG and has to fail inside that
    // decoder.
    for (size_t i = 20; i < 200 && i < scrambled.size(); ++i) scrambled[i] = 0xFF;
    ASSERT_TRUE(savePng(
        tmp("quarters.png").string(), 64, 32,
        [] {
            Image img;
            img.width = 64, img.height = 32;
            auto f = quarters(kUpright, 64, 32);
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const Rgb c = f(x, y);
                    img.pixels.insert(img.pixels.end(), {c.r, c.g, c.b, 255});
                }
            }
            return img.pixels;
        }(),
        false));

    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;  // empty: the file is written elsewhere
        bool loads;
        const char* reason;  // part of the error when refused
    };
    const Case cases[] = {
        {"quarters.png", {}, true, ""},
        {"photo.jpg", baseline, true, ""},
        {"progressive.jpeg", progressive, true, ""},
        {"bad-orientation.jpg", badTag, true, ""},
        {"jpeg-bytes.png", baseline, true, ""},
        {"truncated.jpg", truncated, false, "damaged JPEG"},
        {"scrambled.jpg", scrambled, false, "JPEG"},
        {"huge.jpg", huge, false, "out of range"},
        {"zero-width.jpg", zero, false, "JPEG"},
        {"text.png", {'h', 'e', 'l', 'l', 'o'}, false, "not a picture"},
        {"empty.jpg", {0xFF, 0xD8}, false, "not a picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The PNG was written above and has no bytes in the table, so it is left as it is.
        if (!c.bytes.empty()) writeFile(tmp(c.file), c.bytes);
        std::string error;
        const Image img = loadImage(tmp(c.file).string(), {.maxSide = 4096}, &error);
        if (c.loads) {
            ASSERT_FALSE(img.empty()) << error;
            EXPECT_EQ(img.width, 64);
            EXPECT_EQ(img.height, 32);
            expectQuarters(img, kUpright);
        } else {
            EXPECT_TRUE(img.empty());
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            // A refusal has to name the file as well as the reason.
            EXPECT_NE(error.find(c.file), std::string::npos) << error;
        }
    }
    std::string error;
    EXPECT_TRUE(loadImage(tmp("absent.jpg").string(), {}, &error).empty());
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// The peak resident memory of this process so far, in MB.
long peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The kernel gives this value in kB. substr(6) drops the label, and stol skips the blanks
        // and stops before the unit. Without such a file or line the result is 0.
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    }
    return 0;
}

TEST(Picture, AForgedProgressiveHeaderCannotClaimGigabytes) {
    // 16000 x 16000 progressive: the decoder would hold 16000 * 16000 * 1.5 coefficients of two
    // bytes (768 MB) before the first pixel; it refuses instead.
    auto forged = encodeJpeg(64, 32, quarters(kUpright, 64, 32), true);
    jpegtest::patchSize(forged, 16000, 16000);
    std::string error;
    EXPECT_TRUE(decodeImage(forged, {.maxSide = 256}, &error).empty());
    EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
    // This peak belongs to the whole process and does not fall again, so memory used by tests that
    // ran earlier counts too. The bound lies below the 768 MB the forged size would need.
    EXPECT_LT(peakMegabytes(), 500);
}

TEST(Picture, LargerThanTheLimitIsShrunkToFitAspectKept) {
    struct Case {
        int w, h, limit;
        bool jpeg;
        int ew, eh;
    };
    // The longer side becomes the limit and the other follows in proportion: 3000 * 1024 / 4000 =
    // 768, and 100 * 1024 / 1500 = 68.3, which gives 68.
    const Case cases[] = {
        {4000, 3000, 1024, true, 1024, 768},  // decoded at 2/8, then averaged down
        {3000, 4000, 1024, true, 768, 1024},
        {1500, 100, 1024, true, 1024, 68},
        {300, 100, 150, false, 150, 50},
        {1000, 800, 2048, true, 1000, 800},  // within the limit: as it is
        {640, 480, 0, true, 640, 480},       // no limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " limit " +
                     std::to_string(c.limit));
        std::vector<uint8_t> bytes;
        if (c.jpeg) {
            bytes = encodeJpeg(c.w, c.h, quarters(kUpright, c.w, c.h), false, {}, 80);
        } else {
            std::vector<uint8_t> rgba;
            auto f = quarters(kUpright, c.w, c.h);
            for (int y = 0; y < c.h; ++y) {
                for (int x = 0; x < c.w; ++x) {
                    const Rgb p = f(x, y);
                    rgba.insert(rgba.end(), {p.r, p.g, p.b, 255});
                }
            }
            ASSERT_TRUE(savePng(tmp("big.png").string(), c.w, c.h, rgba, false));
            std::ifstream in(tmp("big.png"), std::ios::binary);
            // The empty braces make a default iterator, which marks the end of the stream, so the
            // whole file is read.
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::string error;
        const Image img = decodeImage(bytes, {.maxSide = c.limit}, &error);
        ASSERT_FALSE(img.empty()) << error;
        EXPECT_EQ(img.width, c.ew);
        EXPECT_EQ(img.height, c.eh);
        expectQuarters(img, kUpright);
    }
}

TEST(Picture, ShrinkAveragesAndKeepsPremultipliedAlpha) {
    // 4 x 2 -> 2 x 1: each output pixel averages a 2 x 2 box.
    Image img;
    img.width = 4, img.height = 2;
    img.pixels = {0,   0,   0,   255, 100, 100, 100, 255, 200, 0, 0, 255, 200, 0, 0, 255,
                  200, 200, 200, 255, 100, 100, 100, 255, 0,   0, 0, 0,   0,   0, 0, 0};
    const Image out = shrinkToFit(img, 2);
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 1);
    // Left box: (0 + 100 + 200 + 100) / 4 = 100. Right box: red is (200 + 200 + 0 + 0) / 4 = 100
    // and alpha 510 / 4 = 127.5, rounded to 128. Red 100 at alpha 128 is still about 200 once
    // divided by its alpha, so the transparent pixels do not darken the edge.
    EXPECT_EQ(out.pixels, (std::vector<uint8_t>{100, 100, 100, 255, 100, 0, 0, 128}));
}

TEST(Picture, TheGLTextureLimitIsReported) {
    // The limit is asked of GL, so a context has to be current and stay alive during the call.
    // OpenGL ES 2 itself promises only 64.
    auto ctx = gl::HeadlessContext::create(4, 4);
    ASSERT_TRUE(ctx);
    EXPECT_GE(maxTextureSize(), 2048);
}

}  // namespace
}  // namespace stage::image
