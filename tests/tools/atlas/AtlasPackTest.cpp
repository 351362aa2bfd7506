/*
 * Packs and composites small SVG drawings and checks the files that come out: the JSON manifest,
 * the PNG pages and the error texts. Most tests write a drawing into a folder of their own, call
 * runPack or runComposite in this process, then look a layer up in the manifest and use its page
 * rectangle to find the pixels to compare. The last test starts the built program through a shell
 * instead, to check its exit codes and what it prints on standard error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "atlas/AtlasBuild.h"
#include "atlas/PngIo.h"

namespace fs = std::filesystem;

namespace {

// The viewBox has the same size as the drawing, so one canvas unit is one pixel at scale 1. The
// svg element is left open: each user appends its layers and the closing tag.
const char* kHead =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\""
    " width=\"200\" height=\"100\" viewBox=\"0 0 200 100\">";

// Three layers: a half-transparent red bar, a layer hidden in the file and a
// layer clipped to a small square (the atlas must keep all of it).
std::string fixture() {
    // The tests count on these numbers: the bar covers x 20 to 36 and y 30 to 38, and the clip
    // leaves 5 by 5 of the 30 by 20 blue rectangle. A fourth group draws nothing and stands for a
    // layer without a page.
    return std::string(kHead) +
           "<defs><clipPath id=\"c\"><rect x=\"150\" y=\"10\" width=\"5\" "
           "height=\"5\"/></clipPath></defs>"
           "<g inkscape:groupmode=\"layer\" id=\"bar\" inkscape:label=\"bar\">"
           "<rect x=\"20\" y=\"30\" width=\"16\" height=\"8\" "
           "style=\"fill:#ff0000;fill-opacity:0.5\"/></g>"
           "<g inkscape:groupmode=\"layer\" id=\"hidden\" style=\"display:none\">"
           "<rect x=\"100\" y=\"60\" width=\"10\" height=\"10\" fill=\"#00ff00\"/></g>"
           "<g inkscape:groupmode=\"layer\" id=\"clipped\" clip-path=\"url(#c)\">"
           "<rect x=\"150\" y=\"10\" width=\"30\" height=\"20\" fill=\"#0000ff\"/></g>"
           "<g inkscape:groupmode=\"layer\" id=\"empty\"></g>"
           "</svg>";
}

class AtlasPack : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time out of
        // each other's folder.
        dir = fs::temp_directory_path() /
              ("atlas-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder of this name, and its old output
        // could satisfy a check.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before the path is handed out.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // A file that cannot be opened reads as an empty string, so a missing manifest shows up as a
    // failed search in the caller.
    std::string read(const std::string& name) {
        std::ifstream in(dir / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
};

// One layer as the manifest tells it: x, y, w, h are pixels on the page, cx, cy, cw, ch are canvas
// units. Page -2 means the manifest does not list the layer, while -1 is what it gives for a
// listed layer that has nothing to place.
struct Rect {
    int page = -2, x = 0, y = 0, w = 0, h = 0;
    double cx = 0, cy = 0, cw = 0, ch = 0;
};

// The manifest writes each layer on one line; read its numbers by key.
double numberAfter(const std::string& line, const std::string& key, size_t from = 0) {
    size_t at = line.find("\"" + key + "\": ", from);
    if (at == std::string::npos) return -999;
    // The 4 skips the two quotes, the colon and the space around the key; strtod then stops by
    // itself at the comma or brace after the number.
    return std::strtod(line.c_str() + at + key.size() + 4, nullptr);
}

Rect layerIn(const std::string& manifest, const std::string& id) {
    Rect r;
    // Matches only where the id is the first key of its object, written with exactly this spacing;
    // a change in the manifest's layout makes every layer look absent.
    size_t at = manifest.find("{\"id\": \"" + id + "\"");
    if (at == std::string::npos) return r;
    std::string line = manifest.substr(at, manifest.find('\n', at) - at);
    r.page = static_cast<int>(numberAfter(line, "atlas"));
    // A layer without a page keeps zeros in its rectangles.
    if (r.page < 0) return r;
    // Both objects use the keys x, y, w and h, so each search has to start at its own object. If
    // one is missing, the start is npos and the numbers come back as -999.
    size_t rect = line.find("\"rect\""), canvas = line.find("\"canvas\"");
    r.x = static_cast<int>(numberAfter(line, "x", rect));
    r.y = static_cast<int>(numberAfter(line, "y", rect));
    r.w = static_cast<int>(numberAfter(line, "w", rect));
    r.h = static_cast<int>(numberAfter(line, "h", rect));
    r.cx = numberAfter(line, "x", canvas);
    r.cy = numberAfter(line, "y", canvas);
    r.cw = numberAfter(line, "w", canvas);
    r.ch = numberAfter(line, "h", canvas);
    return r;
}

// Rows are stored top to bottom with four bytes a pixel, alpha last. The position is not checked,
// so callers must keep it inside the image.
const uint8_t* pixel(const RgbaImage& img, int x, int y) {
    return img.px.data() + (static_cast<size_t>(y) * img.w + x) * 4;
}

TEST_F(AtlasPack, LayerLandsAtItsCanvasPlaceWithPremultipliedColour) {
    struct Case {
        double scale;
        bool straight;
        int red;  // of a half-covered pure red pixel
    };
    // Half opacity is 127.5 of 255, hence 128 with a tolerance of 1. Premultiplied red is scaled
    // down by the same half, while straight red stays at 255 and only the alpha tells the
    // coverage.
    for (const Case c : {Case{1.0, false, 128}, Case{2.0, false, 128}, Case{1.0, true, 255}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.straight ? " straight" : ""));
        const double scale = c.scale;
        PackJob job;
        job.svg = write("f.svg", fixture());
        job.outDir = dir.string();
        job.name = "f";
        job.scale = scale;
        job.padding = 2;
        job.straight = c.straight;
        std::string err;
        ASSERT_EQ(runPack(job, err), kExitOk) << err;
        std::string manifest = read("f.json");

        Rect bar = layerIn(manifest, "bar");
        ASSERT_EQ(bar.page, 0) << manifest;
        // Opaque bounds plus two pixels of padding, back in canvas units.
        EXPECT_DOUBLE_EQ(bar.cx, 20 - 2 / scale);
        EXPECT_DOUBLE_EQ(bar.cy, 30 - 2 / scale);
        EXPECT_DOUBLE_EQ(bar.cw, 16 + 4 / scale);
        EXPECT_DOUBLE_EQ(bar.ch, 8 + 4 / scale);
        // The padding is counted in page pixels whatever the scale: the bar is 16 + 4 = 20 pixels
        // wide at scale 1 and 32 + 4 = 36 at scale 2, where its canvas width is 16 + 2 = 18.
        EXPECT_EQ(bar.w, static_cast<int>(16 * scale) + 4);

        RgbaImage page;
        ASSERT_EQ(readRgbaPng((dir / "f_00.png").string(), page), "");
        // The middle of the bar is well away from its edges, so neither padding nor smoothing
        // touches the colour.
        const uint8_t* inside = pixel(page, bar.x + bar.w / 2, bar.y + bar.h / 2);
        EXPECT_NE(
            manifest.find(c.straight ? "\"premultiplied\": false" : "\"premultiplied\": true"),
            std::string::npos);
        EXPECT_NEAR(inside[0], c.red, 1);
        EXPECT_EQ(inside[1], 0);
        EXPECT_EQ(inside[2], 0);
        EXPECT_NEAR(inside[3], 128, 1);
        // The rectangle's first pixel belongs to the padding, so it must be fully transparent.
        const uint8_t* pad = pixel(page, bar.x, bar.y);
        EXPECT_EQ(pad[3], 0);

        // Hidden in the file still rendered; the clip path does not cut the texture.
        Rect hidden = layerIn(manifest, "hidden");
        EXPECT_EQ(hidden.page, 0);
        EXPECT_DOUBLE_EQ(hidden.cw, 10 + 4 / scale);
        Rect clipped = layerIn(manifest, "clipped");
        EXPECT_DOUBLE_EQ(clipped.cw, 30 + 4 / scale);
        EXPECT_DOUBLE_EQ(clipped.ch, 20 + 4 / scale);
        // Listed but not placed: -1 here, where a layer left out of the manifest would give -2.
        EXPECT_EQ(layerIn(manifest, "empty").page, -1);
    }
}

TEST_F(AtlasPack, LayersCutByTheCanvasEdgeKeepAGapOnThePage) {
    // Both run off the canvas, one on each side: packed side by side, their cut edges would
    // face each other with no padding between them.
    const std::string svg =
        std::string(kHead) +
        "<g inkscape:groupmode=\"layer\" id=\"east\">"
        "<rect x=\"170\" y=\"10\" width=\"40\" height=\"60\" fill=\"#ff0000\"/></g>"
        "<g inkscape:groupmode=\"layer\" id=\"west\">"
        "<rect x=\"-10\" y=\"20\" width=\"30\" height=\"40\" fill=\"#0000ff\"/></g>"
        "</svg>";
    // The east rectangle spans x 170 to 210 and is cut at 200; the west one spans -10 to 20 and is
    // cut at 0.
    PackJob job;
    job.svg = write("edge.svg", svg);
    job.outDir = dir.string();
    job.name = "edge";
    job.padding = 3;
    std::string err;
    ASSERT_EQ(runPack(job, err), kExitOk) << err;
    const std::string manifest = read("edge.json");
    RgbaImage page;
    ASSERT_EQ(readRgbaPng((dir / "edge_00.png").string(), page), "");
    struct Case {
        const char* id;
        int step;  // +1: cut on the right, -1: on the left
    };
    for (const Case c : {Case{"east", 1}, Case{"west", -1}}) {
        SCOPED_TRACE(c.id);
        const Rect r = layerIn(manifest, c.id);
        ASSERT_EQ(r.page, 0) << manifest;
        // The rectangle ends at the canvas edge, where the layer is drawn up to it.
        EXPECT_DOUBLE_EQ(c.step > 0 ? r.cx + r.cw : r.cx, c.step > 0 ? 200 : 0);
        const int y = r.y + r.h / 2;
        // A cut side has no padding inside the rectangle, so the outermost column already holds
        // the layer's colour: the last column for east, the first for west.
        const int edge = c.step > 0 ? r.x + r.w - 1 : r.x;
        const uint8_t* inside = pixel(page, edge, y);
        // The walk below needs an opaque start; from a transparent pixel it would count the gap as
        // copies.
        ASSERT_EQ(inside[3], 255);
        // Outward from the cut edge: copies of the edge pixel, then a transparent gap at least
        // as wide as the padding before anything else on the page.
        int copies = 0, gap = 0, x = edge + c.step;
        for (; x >= 0 && x < page.w && std::equal(inside, inside + 4, pixel(page, x, y));
             x += c.step)
            ++copies;
        for (; x >= 0 && x < page.w && pixel(page, x, y)[3] == 0; x += c.step) ++gap;
        EXPECT_EQ(copies, job.padding);
        // If the walk ran off the page there is no neighbour on that side, and the gap may be
        // shorter than the padding.
        if (x >= 0 && x < page.w) {
            EXPECT_GE(gap, job.padding);
        }
    }
}

TEST_F(AtlasPack, SelectedLayersOnlyInTheirOrder) {
    PackJob job;
    job.svg = write("f.svg", fixture());
    job.outDir = dir.string();
    job.name = "sel";
    // The drawing has bar before clipped, so the order numbers checked below can only come from
    // this list.
    job.layers = {"clipped", "bar"};
    std::string err;
    ASSERT_EQ(runPack(job, err), kExitOk) << err;
    std::string manifest = read("sel.json");
    EXPECT_NE(manifest.find("{\"id\": \"clipped\", \"order\": 0"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("{\"id\": \"bar\", \"order\": 1"), std::string::npos);
    EXPECT_EQ(manifest.find("hidden"), std::string::npos);
}

TEST_F(AtlasPack, BadInputGivesAClearError) {
    struct Case {
        const char* name;
        std::string svg;
        std::vector<std::string> layers;
        int maxSide;
        int code;
        const char* message;
    };
    // A 9 by 9 layer shared by several cases. It fits a page of 2048 easily and is refused only
    // where the limit is set to 8.
    const std::string layer =
        "<g inkscape:groupmode=\"layer\" id=\"a\"><rect width=\"9\" height=\"9\"/></g>";
    const Case cases[] = {
        {"broken XML",
         std::string(kHead) + "<g inkscape:groupmode=\"layer\" id=\"a\">",
         {},
         2048,
         kExitInput,
         "not valid XML"},
        {"not SVG", "<html/>", {}, 2048, kExitInput, "not <svg>"},
        {"no layers",
         std::string(kHead) + "<rect width=\"5\" height=\"5\"/></svg>",
         {},
         2048,
         kExitInput,
         "no top-level"},
        {"duplicate id",
         std::string(kHead) + layer + layer + "</svg>",
         {},
         2048,
         kExitInput,
         "used twice"},
        {"layer without id",
         std::string(kHead) + "<g inkscape:groupmode=\"layer\"/></svg>",
         {},
         2048,
         kExitInput,
         "has no id"},
        {"external image",
         std::string(kHead) + layer +
             "<image xlink:href=\"/etc/hostname\" width=\"5\" height=\"5\"/></svg>",
         {},
         2048,
         kExitInput,
         "outside the document"},
        {"external paint",
         std::string(kHead) + layer + "<rect style=\"fill:url(other.svg#g)\"/></svg>",
         {},
         2048,
         kExitInput,
         "outside the document"},
        {"no size",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:inkscape=\"x\">" + layer + "</svg>",
         {},
         2048,
         kExitInput,
         "width and height"},
        {"unknown layer",
         std::string(kHead) + layer + "</svg>",
         {"a", "nope"},
         2048,
         kExitInput,
         "no layer \"nope\""},
        {"layer larger than a page",
         std::string(kHead) + layer + "</svg>",
         {},
         8,
         kExitTooBig,
         "larger than an atlas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackJob job;
        job.svg = write("bad.svg", c.svg);
        job.outDir = dir.string();
        job.name = "bad";
        job.layers = c.layers;
        job.maxSide = c.maxSide;
        std::string err;
        EXPECT_EQ(runPack(job, err), c.code);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // A refused job must leave no manifest. All cases share one output name, so a file left by
        // one would fail the later ones too.
        EXPECT_FALSE(fs::exists(dir / "bad.json"));
    }
    // Kept out of the table because the loop writes a drawing for each case, and here there must
    // be none.
    PackJob missing;
    missing.svg = (dir / "absent.svg").string();
    missing.outDir = dir.string();
    missing.name = "m";
    std::string err;
    EXPECT_EQ(runPack(missing, err), kExitInput);
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
}

TEST_F(AtlasPack, CompositeKeepsClipsAndMovesLayers) {
    CompositeJob job;
    job.svg = write("f.svg", fixture());
    job.out = (dir / "c.png").string();
    job.layers = {"bar", "clipped"};
    // Moves the bar from x 20–36 to 120–136, so x = 25 becomes empty and x = 125 is covered.
    // Unlike packing, compositing applies the clip: (152, 12) lies inside its 5 by 5 square, (170,
    // 20) only inside the unclipped rectangle.
    job.offsets["bar"] = LayerOffset{100, 0};
    std::string err;
    ASSERT_EQ(runComposite(job, err), kExitOk) << err;
    RgbaImage img;
    ASSERT_EQ(readRgbaPng(job.out, img), "");
    ASSERT_EQ(img.w, 200);
    EXPECT_EQ(pixel(img, 25, 34)[3], 0);     // the bar moved away
    EXPECT_GT(pixel(img, 125, 34)[3], 100);  // ...to here
    EXPECT_EQ(pixel(img, 152, 12)[2], 255);  // inside the clip
    EXPECT_EQ(pixel(img, 170, 20)[3], 0);    // clipped away
    EXPECT_EQ(pixel(img, 105, 65)[3], 0);    // hidden layer not chosen

    // An offset for a layer the drawing lacks is an input error, even though the chosen layers are
    // still valid.
    job.offsets = {{"nope", LayerOffset{1, 1}}};
    EXPECT_EQ(runComposite(job, err), kExitInput);
}

// Gives the exit code, or -1 when the shell could not be started or did not end normally. The
// arguments go to the shell unquoted, so paths in them must hold no spaces or special characters.
int runTool(const std::string& args, std::string& stderrText) {
    // The order of the redirections matters: standard error is pointed at the pipe first and only
    // then is standard output dropped. The other way round both would be dropped.
    std::string cmd = std::string(ATLAS_EXE) + " " + args + " 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    stderrText.clear();
    while (fgets(buf, sizeof buf, p)) stderrText += buf;
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(AtlasPack, CommandLineExitCodes) {
    std::string err;
    EXPECT_EQ(runTool("--help", err), 0);
    EXPECT_EQ(runTool("", err), kExitUsage);
    EXPECT_EQ(runTool("pack --svg x.svg", err), kExitUsage);
    EXPECT_NE(err.find("needs --svg, --out-dir and --name"), std::string::npos) << err;
    EXPECT_EQ(runTool("pack --bogus 1", err), kExitUsage);
    // No file named a is needed: a bad option value must be reported as a usage error, not as a
    // drawing that cannot be opened.
    EXPECT_EQ(runTool("pack --svg a --out-dir b --name c --scale zero", err), kExitUsage);
    EXPECT_EQ(runTool("pack --svg a --out-dir b --name c --alpha linear", err), kExitUsage);
    std::string bad = write("bad.svg", "<svg");
    EXPECT_EQ(runTool("pack --svg " + bad + " --out-dir " + dir.string() + " --name b", err),
              kExitInput);
    EXPECT_NE(err.find("atlas: error:"), std::string::npos) << err;
    // A sound drawing, so that the missing output folder is the one thing left to fail in the next
    // call.
    std::string good = write("f.svg", fixture());
    EXPECT_EQ(
        runTool("pack --svg " + good + " --out-dir " + (dir / "missing-dir").string() + " --name b",
                err),
        kExitOutput);
    EXPECT_EQ(
        runTool("pack --svg " + good + " --out-dir " + dir.string() + " --name ok --layers bar",
                err),
        0)
        << err;
    EXPECT_TRUE(fs::exists(dir / "ok.json"));
}

}  // namespace
