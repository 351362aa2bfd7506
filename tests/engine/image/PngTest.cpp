// PNG load/save: premultiplication both ways, colour types, damaged files,
// texture upload with mipmaps.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>

#include "engine/gl/HeadlessContext.h"
#include "engine/image/Image.h"

namespace stage::image {
namespace {

namespace fs = std::filesystem;

// The directory is made on every call, so a test can write to the returned path at once. Files
// stay there after the run, and the next run overwrites those of the same name.
fs::path tmp(const std::string& name) {
    const fs::path dir = fs::path(KIRARU_BINARY_DIR) / "test-tmp" / "png";
    fs::create_directories(dir);
    return dir / name;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Png, SavesStraightAlphaAndLoadsPremultiplied) {
    // Straight-alpha pixels: opaque red, half green, fully transparent white.
    const std::vector<uint8_t> straight = {255, 0, 0, 255, 0, 200, 0, 128, 255, 255, 255, 0};
    // The last argument, false, says the pixels are straight alpha. Loading multiplies each colour
    // by alpha/255: 200 at alpha 128 gives 100.4, stored as 100, and white at alpha 0 loses its
    // colour and becomes all zeros.
    ASSERT_TRUE(savePng(tmp("straight.png").string(), 3, 1, straight, false));
    std::string error;
    Image img = loadPng(tmp("straight.png").string(), &error);
    ASSERT_FALSE(img.empty()) << error;
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 100, 0, 128, 0, 0, 0, 0}));

    // And back: saving the premultiplied image restores the straight colour
    // (up to rounding), except where alpha is 0.
    ASSERT_TRUE(savePng(tmp("again.png").string(), img));
    // The comparison is between premultiplied pixels, so it can be exact. 100 at alpha 128 is
    // written as about 199 rather than 200, and 199 x 128 / 255 = 99.9 rounds to 100 again.
    Image again = loadPng(tmp("again.png").string());
    EXPECT_EQ(again.pixels, img.pixels);
}

// The atlas tool's textures are premultiplied already and say so: loaded as they are.
TEST(Png, FilesMarkedPremultipliedLoadAsTheyAre) {
    // Both rounds write the same pixel through libpng directly. Only the text chunk differs, so
    // any difference in the result comes from the mark.
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked" : "unmarked");
        const std::string path = tmp(marked ? "marked.png" : "unmarked.png").string();
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>("Comment");
        text.text = const_cast<char*>(kPremultipliedMark);
        // The text must be set before png_write_info, which writes it ahead of the pixels.
        // png_write_end gets no info struct, so a text set later would not reach the file.
        if (marked) png_set_text(png, info, &text, 1);
        png_write_info(png, info);
        std::vector<uint8_t> row = {100, 50, 0, 128};
        png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        // Closing flushes the stdio buffer, so it has to come before loadPng opens the same path.
        std::fclose(f);
        // Unmarked, the row counts as straight alpha: 100 x 128 / 255 = 50.2 and 50 x 128 / 255 =
        // 25.1, hence 50 and 25.
        const std::vector<uint8_t> want = marked ? row : std::vector<uint8_t>{50, 25, 0, 128};
        EXPECT_EQ(loadPng(path).pixels, want);
    }
}

TEST(Png, GreyPaletteAndSixteenBitFilesBecomeRgba) {
    // Each case is a 1x1 image: its stored bytes and the four 8-bit premultiplied bytes that must
    // come out.
    struct Case {
        const char* name;
        int colorType, bitDepth;
        std::vector<uint8_t> row;  // one pixel, as stored
        std::vector<uint8_t> rgba;
    };
    // Grey is copied into all three colours, and a type without alpha gets 255. Grey 200 at alpha
    // 0 premultiplies to 0. Sixteen-bit samples are stored high byte first, so 0x80 0x00 becomes
    // 128. The palette pixel is an index, and entry 1 is 10, 20, 30.
    const Case cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8, {77}, {77, 77, 77, 255}},
        {"grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 0}, {0, 0, 0, 0}},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, {0xFF, 0xFF, 0, 0, 0x80, 0}, {255, 0, 128, 255}},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, {1}, {10, 20, 30, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp(std::string(c.name) + ".png").string();
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, 1, 1, c.bitDepth, c.colorType, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[2] = {{0, 0, 0}, {10, 20, 30}};
        // A palette image needs its PLTE chunk before the pixels, and PNG forbids that chunk in
        // grey images, so it is set for the palette case alone.
        if (c.colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
        png_write_info(png, info);
        std::vector<uint8_t> row = c.row;
        png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        EXPECT_EQ(loadPng(path).pixels, c.rgba);
    }
}

TEST(Png, DamagedOrForeignFilesGiveAnEmptyImageAndAReason) {
    ASSERT_TRUE(savePng(tmp("good.png").string(), 2, 2, std::vector<uint8_t>(16, 200), false));
    const auto good = fileBytes(tmp("good.png"));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> flipped = good;
    // XOR with 0xFF inverts every bit, so the byte is sure to change whatever the encoder wrote
    // there.
    flipped[good.size() / 2] ^= 0xFF;
    const Case cases[] = {
        {"empty", {}},
        {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"truncated",
         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"corrupted", flipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so a reason left by an earlier case cannot satisfy the check
        // for this one.
        std::string error;
        EXPECT_TRUE(decodePng(c.bytes, &error).empty());
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_TRUE(loadPng(tmp("absent.png").string(), &error).empty());
    // The reason for a missing file has to contain its name, so that a log line tells which file
    // was wanted.
    EXPECT_NE(error.find("absent.png"), std::string::npos);
    // A 2x2 RGBA image needs 16 bytes. A buffer of 3 must be refused, not read past its end.
    EXPECT_FALSE(savePng(tmp("x.png").string(), 2, 2, std::vector<uint8_t>(3), false, &error));
}

TEST(Png, UploadBuildsMipmapsWhenAsked) {
    // uploadTexture makes GL calls, so a context has to exist before the first upload and stay
    // alive through the last query.
    auto ctx = gl::HeadlessContext::create(4, 4);
    ASSERT_TRUE(ctx);
    Image img{4, 4, std::vector<uint8_t>(64, 255)};
    const uint32_t plain = uploadTexture(img, false);
    const uint32_t mipped = uploadTexture(img, true);
    // OpenGL never hands out 0 as a texture name, which leaves 0 free to mean that nothing was
    // uploaded.
    ASSERT_NE(plain, 0u);
    ASSERT_NE(mipped, 0u);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, mipped);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    // The OpenGL ES default for this filter is GL_NEAREST_MIPMAP_LINEAR, so this value shows that
    // the upload set it.
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(uploadTexture(Image{}, true), 0u);
}

}  // namespace
}  // namespace stage::image
