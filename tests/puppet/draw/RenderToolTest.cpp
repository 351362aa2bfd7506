// puppet render end to end: model files of our writer, PNG textures stored premultiplied (and
// marked so) or straight, the settings-file form, the canvas fit, and its failures.

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "DrawTestSupport.h"
#include "engine/image/Image.h"

namespace puppet::test {
namespace {

struct ToolRun {
    int status;
    std::string out;
};

// The command line goes through the shell, which splits arguments at spaces, so the paths passed
// in must contain none. Standard error is thrown away: what a test wants to check has to be on
// standard output.
ToolRun run(const std::string& arguments) {
    std::string command = std::string(PUPPET_TOOL) + " render " + arguments + " 2>/dev/null";
    ToolRun r{-1, {}};
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0) r.out.append(buffer, n);
    // pclose waits for the child, so the output picture is finished once run() returns. Its result
    // is a wait status, not an exit code, and has to be unpacked; a child ended by a signal
    // becomes -1, the same value as a failed popen.
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The first call creates the directory; later ones fail because it exists, which is ignored. Only
// the last level is created, so its parent must exist.
std::string tmp(const std::string& name) {
    mkdir(DRAW_TEST_TMP_DIR, 0755);
    return std::string(DRAW_TEST_TMP_DIR) + "/" + name;
}

// A one-colour PNG; `marked` adds the atlas tool's note that the colour is premultiplied.
void writePng(const std::string& path, int w, int h, const uint8_t rgba[4], bool marked) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("premultiplied alpha");
    // The text has to be set before png_write_info, which writes the chunks that come ahead of the
    // pixels.
    if (marked) png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int x = 0; x < w; ++x) std::copy(rgba, rgba + 4, row.begin() + x * 4);
    for (int y = 0; y < h; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Turns JSON text into a ModelImpl, that into bytes, and returns the path of the file holding
// them. The ModelImpl from fromJson is owned here and deleted once the bytes exist.
std::string writeModel(const std::string& name, const std::string& text) {
    std::string error;
    ModelImpl* impl = ModelText::fromJson(text.data(), int(text.size()), &error);
    EXPECT_NE(impl, nullptr) << error;
    std::vector<uint8_t> bytes = ModelWriter::write(*impl, 11);
    delete impl;
    std::string path = tmp(name);
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the tool is started.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The written picture, premultiplied again for comparison (the file holds straight colour).
stage::image::Image readOut(const std::string& path) {
    std::string error;
    stage::image::Image img = stage::image::loadPng(path, &error);
    EXPECT_FALSE(img.empty()) << error;
    return img;
}

void expectPixel(const stage::image::Image& img, int x, int y, std::array<int, 4> want) {
    ASSERT_FALSE(img.empty());
    // Four bytes a pixel, rows without padding: in a picture 64 wide, pixel (10, 50) starts at (50
    // * 64 + 10) * 4 = 12840. The tolerance of 2 below absorbs rounding in rendering and in
    // converting between straight and premultiplied colour.
    const uint8_t* p = &img.pixels[size_t((y * img.width + x) * 4)];
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(int(p[c]), want[size_t(c)], 2) << "pixel " << x << "," << y << " channel " << c;
}

const std::string FULL_CANVAS = modelText({Mesh{"QUAD", 0, 0, 64, 64}});

// The model files are written here with the runtime; the tool runs in its own process.
using RenderToolTest = RuntimeTest;

TEST_F(RenderToolTest, TexturesArePremultipliedExactlyOnce) {
    std::string model = writeModel("quad.moc", FULL_CANVAS);
    // White at half coverage, stored premultiplied: (128, 128, 128, 128).
    const uint8_t texel[4] = {128, 128, 128, 128};
    std::string marked = tmp("marked.png"), plain = tmp("plain.png");
    writePng(marked, 4, 4, texel, true);
    writePng(plain, 4, 4, texel, false);
    struct Case {
        std::string texture;
        const char* option;
        std::array<int, 4> want;  // premultiplied
    };
    // Taking the stored colour as straight multiplies once more: 128 * 128 / 255 is about 64, with
    // alpha still 128. The last two cases show that the option wins over the mark in the file, or
    // over its absence.
    const Case cases[] = {
        {marked, "", {128, 128, 128, 128}},  // as stored
        {plain, "", {64, 64, 64, 128}},      // taken as straight
        {plain, "--texture-alpha premultiplied", {128, 128, 128, 128}},
        {marked, "--texture-alpha straight", {64, 64, 64, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture + " " + c.option);
        std::string out = tmp("once.png");
        ToolRun r = run(model + " --texture 0=" + c.texture + " --out " + out + " --size 64x64 " +
                        c.option);
        ASSERT_EQ(r.status, 0) << r.out;
        stage::image::Image img = readOut(out);
        EXPECT_EQ(img.width, 64);
        expectPixel(img, 10, 50, c.want);
    }
}

TEST_F(RenderToolTest, CanvasIsFittedAndCentredUnlessAMatrixIsGiven) {
    // A 64 × 32 canvas covered by one quad, drawn at 64 × 64: the rows 16 to 47.
    std::string text = FULL_CANVAS;
    // Both patterns depend on the exact text modelText() produces. If one is not found, find()
    // gives npos and replace() throws, so the test fails instead of running on an unchanged
    // canvas.
    text.replace(text.find("[64, 64]"), 8, "[64, 32]");
    text.replace(text.find("0, 0, 64, 0, 0, 64, 64, 64"), 26, "0, 0, 64, 0, 0, 32, 64, 32");
    std::string model = writeModel("wide.moc", text);
    const uint8_t white[4] = {255, 255, 255, 255};
    std::string texture = tmp("white.png");
    writePng(texture, 2, 2, white, false);
    std::string out = tmp("wide.png");
    ToolRun r = run(model + " --texture 0=" + texture + " --out " + out + " --size 64×64");
    ASSERT_EQ(r.status, 0) << r.out;
    stage::image::Image img = readOut(out);
    // The 64 - 32 spare rows are split into 16 above and 16 below. Rows 15 and 48 are the nearest
    // empty ones, 16 and 47 the outermost covered ones, so a shift by a single row is noticed.
    expectPixel(img, 32, 15, {0, 0, 0, 0});
    expectPixel(img, 0, 16, {255, 255, 255, 255});
    expectPixel(img, 63, 47, {255, 255, 255, 255});
    expectPixel(img, 32, 48, {0, 0, 0, 0});

    // The given matrix: canvas units straight to clip space, so only the top half is covered.
    r = run(model + " --texture 0=" + texture + " --out " + out +
            " --size 64x64 --matrix 0.03125,0,0,0,0,-0.03125,0,0,0,0,1,0,-1,1,0,1");
    ASSERT_EQ(r.status, 0) << r.out;
    img = readOut(out);
    // The matrix is listed column by column: x * 0.03125 - 1 takes 0..64 to -1..1, and 1 - y *
    // 0.03125 takes 0..32 to 1..0. The quad thus fills rows 0 to 31, with row 10 inside and row 40
    // outside.
    expectPixel(img, 32, 10, {255, 255, 255, 255});
    expectPixel(img, 32, 40, {0, 0, 0, 0});
}

// The settings name the model and the texture without a directory, and both lie beside the
// settings file. The command line gives no --texture, so the red can come only from the settings.
TEST_F(RenderToolTest, SettingsFileNamesModelAndTextures) {
    std::string model = writeModel("settings_model.moc", FULL_CANVAS);
    const uint8_t red[4] = {255, 0, 0, 255};
    writePng(tmp("settings_red.png"), 2, 2, red, false);
    std::string settings = tmp("chara_01.model.json");
    std::ofstream(settings) << R"({"name": "x", "model": "settings_model.moc",
        "textures": ["settings_red.png"], "motions": {}})";
    std::string out = tmp("settings.png");
    ToolRun r = run(settings + " --out " + out + " --size 32x32");
    ASSERT_EQ(r.status, 0) << r.out;
    stage::image::Image img = readOut(out);
    EXPECT_EQ(img.width, 32);
    expectPixel(img, 16, 16, {255, 0, 0, 255});
}

TEST_F(RenderToolTest, FailuresAreReported) {
    std::string model = writeModel("fail.moc", FULL_CANVAS);
    std::string out = tmp("fail.png");
    std::string notPng = tmp("not.png");
    std::ofstream(notPng) << "plain text";
    std::string settings = tmp("empty.model.json");
    std::ofstream(settings) << R"({"textures": []})";
    struct Case {
        std::string arguments;
        int status;
    };
    // Status 1 is for input files that are missing or unusable, 2 for a command line that cannot
    // be accepted, such as a zero size or a matrix of three numbers.
    const Case cases[] = {
        {model + " --texture 0=" + tmp("missing.png") + " --out " + out, 1},
        {model + " --texture 0=" + notPng + " --out " + out, 1},
        {tmp("missing.moc") + " --out " + out, 1},
        {settings + " --out " + out, 1},  // no "model"
        {model, 2},                       // no --out
        {model + " --out " + out + " --size 0x10", 2},
        {model + " --out " + out + " --matrix 1,2,3", 2},
        {model + " --texture five=x.png --out " + out, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ToolRun r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        // Only status 1 comes with an "error" entry on standard output; for status 2 the exit code
        // alone is checked.
        if (c.status == 1) {
            EXPECT_NE(r.out.find("\"error\""), std::string::npos) << r.out;
        }
    }
}

}  // namespace
}  // namespace puppet::test
