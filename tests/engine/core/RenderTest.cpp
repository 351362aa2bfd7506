// What reaches the framebuffer: colours, premultiplied textures, z-order,
// custom commands, cross-fades, letterboxing, capture and context loss.
// Expected pixels are worked out by hand from the blending rule
// result = src + dst * (1 - src.a) with premultiplied colours.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"
#include "engine/core/Sprite.h"
#include "engine/image/Image.h"
#include "engine/system/Log.h"

namespace stage::testing {
namespace {

namespace fs = std::filesystem;

class Render : public EngineTest {
  protected:
    void SetUp() override {
        // The base must run first, because the lines below need the director it creates.
        EngineTest::SetUp();
        // The folder is named after the running test, so tests do not see each other's files. It
        // is emptied first to drop results of earlier runs.
        dir = fs::path(KIRARU_BINARY_DIR) / "test-tmp" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir / "img");
        director->getFileUtils().setSearchPaths({dir.string()});
        director->getFileUtils().setWritablePath(dir.string());
    }

    // A 2x2 picture: red, half-transparent green / blue, white (un-premultiplied in the file).
    void writeQuadrants(const std::string& name) {
        // Rows run from the top: red and green above, blue and white below. The four different
        // colours expose a flip or a swap along either axis.
        const std::vector<uint8_t> px = {255, 0, 0,   255, 0,   255, 0,   128,
                                         0,   0, 255, 255, 255, 255, 255, 255};
        ASSERT_TRUE(image::savePng((dir / name).string(), 2, 2, px, false));
    }

    // A sprite without a texture but with a texture rect draws as a plain coloured rectangle. With
    // the anchor at zero, the rect's origin is its bottom-left corner, in Y-up design points. The
    // parent owns the sprite and the result is a handle to it.
    Sprite* colourRect(Node* parent, Color3B c, uint8_t opacity, Rect r, int z = 0) {
        auto s = Sprite::create();
        s->setTextureRect({0, 0, r.size.width, r.size.height});
        s->setAnchorPoint({0, 0});
        s->setPosition(r.origin);
        s->setColor(c);
        s->setOpacity(opacity);
        return parent->addChild(std::move(s), z);
    }

    fs::path dir;
};

TEST_F(Render, ColourSpritesBlendOverALayerInZOrder) {
    auto scene = Scene::create();
    scene->addChild(LayerColor::create({0, 0, 255, 255}), -10);
    // Added before the green square but with a higher z, so the test fails if insertion order
    // decides.
    colourRect(scene.get(), {255, 0, 0}, 128, {16, 16, 32, 32}, 2);
    // Drawn first (lower z), then covered by the red square where they overlap.
    colourRect(scene.get(), {0, 255, 0}, 255, {0, 40, 24, 24}, 1);
    director->runWithScene(std::move(scene));
    frames(1);
    EXPECT_TRUE(near(pixel(2, 60), {0, 0, 255, 255}));     // only the layer
    EXPECT_TRUE(near(pixel(30, 30), {128, 0, 127, 255}));  // half red over blue
    EXPECT_TRUE(near(pixel(4, 4), {0, 255, 0, 255}));      // green (top-left, Y up)
    // Red at opacity 128 is (128, 0, 0, 128) premultiplied and leaves 127/255 of what lies below.
    // The squares overlap at x 16 to 24 and y 40 to 48 from the bottom, which is rows 16 to 24
    // from the top.
    EXPECT_TRUE(near(pixel(20, 20), {128, 127, 0, 255}));  // half red over green
}

TEST_F(Render, TexturesArePremultipliedTheRightWayUpAndTinted) {
    writeQuadrants("img/q.png");
    auto scene = Scene::create();
    auto sprite = Sprite::create("img/q.png");
    ASSERT_EQ(sprite->getContentSize(), Size(2, 2));
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition(0, 48);
    sprite->setScale(8);  // 16 x 16 at the top left
    Sprite* handle = scene->addChild(std::move(sprite));
    director->runWithScene(std::move(scene));
    frames(1);
    // Sample near the outer corners, where linear filtering sees one texel.
    EXPECT_TRUE(near(pixel(1, 1), {255, 0, 0, 255}));
    // Green at alpha 128 becomes (0, 128, 0, 128) and adds nothing to the red and blue of the
    // black background. Unpremultiplied colour would come out as 255.
    EXPECT_TRUE(near(pixel(14, 1), {0, 128, 0, 255}));
    EXPECT_TRUE(near(pixel(1, 14), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(14, 14), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(30, 30), {0, 0, 0, 255}));

    handle->setColor({255, 0, 0});
    handle->setOpacity(51);
    frames(1);
    // The white texel times red, at opacity 51 / 255 = 0.2, gives 51 over black. The tint has to
    // scale colour and alpha together.
    EXPECT_TRUE(near(pixel(14, 14), {51, 0, 0, 255}));
    EXPECT_EQ(handle->getImagePath(), "img/q.png");
}

TEST_F(Render, TextureRectsAndSpriteFramesShowPartOfASheet) {
    writeQuadrants("img/q.png");
    auto tex = director->getTextureCache().addImage("img/q.png");
    ASSERT_TRUE(tex);
    // Asks for up to 10 cells of 1 x 1, but the 2 x 2 sheet holds four. Cells are numbered along
    // each row from the top, so index 1 is green and index 2 is blue.
    const auto frames2 = SpriteFrame::cutSheet(tex, 1, 1, 10, "img/q.png");
    ASSERT_EQ(frames2.size(), 4u);
    EXPECT_EQ(frames2[1].rect, Rect(1, 0, 1, 1));
    auto scene = Scene::create();
    auto s = Sprite::createWithSpriteFrame(frames2[2]);  // the blue texel
    s->setAnchorPoint({0, 0});
    s->setScale(64);
    scene->addChild(std::move(s));
    director->runWithScene(std::move(scene));
    frames(1);
    // The middle of the window is the middle of the enlarged texel, where linear filtering takes
    // almost nothing from its neighbours.
    EXPECT_TRUE(near(pixel(32, 32), {0, 0, 255, 255}));
}

TEST_F(Render, MissingImageGivesAnEmptySpriteAndOneLogLine) {
    std::vector<std::string> lines;
    auto previous = setLogSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    auto s = Sprite::create("img/missing.png");
    // The sink writes to a local vector, so the previous one goes back before any assertion can
    // leave the test early.
    setLogSink(previous);
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
    EXPECT_EQ(s->getTexture(), nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("img/missing.png"), std::string::npos);
    auto scene = Scene::create();
    scene->addChild(std::move(s));
    director->runWithScene(std::move(scene));
    frames(1);
    // The empty sprite is still in the scene and is visited, but it must not add a quad.
    EXPECT_EQ(director->getRenderer().lastFrameStats().quads, 0);
}

class CustomDraw : public Node {
  public:
    std::function<void(const Mat4&)> body;
    void draw(Renderer& r, const Mat4& t) override {
        // Queues the body instead of running it. The renderer calls it later, in global z order,
        // so whatever the body refers to must live until the frame has been drawn.
        r.addCustomCommand(getGlobalZOrder(), body, t);
    }
};

TEST_F(Render, CustomCommandsRunAtTheirGlobalZWithTheMatrixStackAndStateRestored) {
    auto scene = Scene::create();
    Sprite* red = colourRect(scene.get(), {255, 0, 0}, 255, {0, 0, 64, 64});
    auto custom = std::make_unique<CustomDraw>();
    custom->setPosition(7, 9);
    Mat4 seen;
    size_t depth = 0;
    custom->body = [&](const Mat4&) {
        // Read inside the command, since the node's matrix is on the stack only while its body
        // runs.
        seen = director->getMatrix(MatrixStackType::ModelView);
        depth = director->getRenderer().matrices().depth(MatrixStackType::ModelView);
        // Foreign GL code: fill green and leave the state in a mess.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 64, 64);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        // Each of these settings is one that the blue rectangle after the command relies on. If
        // the renderer trusted its own record of the GL state, that rectangle would be unblended
        // or missing.
        glDisable(GL_BLEND);
        glUseProgram(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableVertexAttribArray(0);
    };
    CustomDraw* handle = scene->addChild(std::move(custom));
    // Half-transparent blue after the custom command: needs blending back on.
    colourRect(scene.get(), {0, 0, 255}, 128, {32, 0, 32, 64});
    director->runWithScene(std::move(scene));

    frames(1);
    EXPECT_TRUE(near(pixel(10, 10), {0, 255, 0, 255}));    // custom after red
    EXPECT_TRUE(near(pixel(50, 10), {0, 127, 128, 255}));  // blended blue over green
    // Elements 12 and 13 of the column-major matrix are the x and y translation, here the node's
    // position.
    EXPECT_FLOAT_EQ(seen.m[12], 7);
    EXPECT_FLOAT_EQ(seen.m[13], 9);
    // One level is the base and the second is pushed for the command. Back at 1 after the frame,
    // the stack does not grow from frame to frame.
    EXPECT_EQ(depth, 2u);
    EXPECT_EQ(director->getRenderer().matrices().depth(MatrixStackType::ModelView), 1u);

    red->setGlobalZOrder(1);  // now drawn after the custom command
    frames(1);
    EXPECT_TRUE(near(pixel(10, 10), {255, 0, 0, 255}));
    // The order is now blue at 0, red at 1, custom at 2. The clear comes last and wipes both
    // rectangles, so even the pixel that was blended before is plain green.
    handle->setGlobalZOrder(2);
    frames(1);
    EXPECT_TRUE(near(pixel(10, 10), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(50, 10), {0, 255, 0, 255}));
}

TEST_F(Render, CrossFadeDrawsTheOldSceneFadingOverTheNew) {
    auto a = Scene::create();
    colourRect(a.get(), {255, 0, 0}, 255, {0, 0, 64, 64});
    director->runWithScene(std::move(a));
    frames(1);
    auto b = Scene::create();
    colourRect(b.get(), {0, 0, 255}, 255, {0, 0, 64, 64});
    director->replaceScene(std::move(b), 0.2f);
    frames(6);  // halfway
    // Six of 12 frames leave the old scene at about half opacity over a new scene drawn in full.
    // If both were faded, blue would be near 64 instead of 128. The wider tolerance allows for
    // rounding of the fade's opacity.
    EXPECT_TRUE(near(pixel(32, 32), {127, 0, 128, 255}, 3));
    frames(6);
    EXPECT_TRUE(near(pixel(32, 32), {0, 0, 255, 255}));
}

TEST_F(Render, LetterboxBarsStayBlack) {
    start(64, 32);
    director->setDesignResolutionSize(64, 64);
    auto scene = Scene::create();
    colourRect(scene.get(), {255, 255, 255}, 255, {0, 0, 64, 64});
    director->runWithScene(std::move(scene));
    frames(1);
    // The 64 x 64 design area is scaled by 32 / 64 = 0.5, which gives a 32 x 32 viewport with 16
    // pixels left over on each side. The white rectangle fills the design area, so any spill would
    // show in the bars.
    EXPECT_EQ(director->getViewport(), Rect(16, 0, 32, 32));
    EXPECT_TRUE(near(pixel(4, 16), {0, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(32, 16), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(60, 16), {0, 0, 0, 255}));
}

TEST_F(Render, CaptureWritesTheWindowToAPngAndReportsFailure) {
    auto scene = Scene::create();
    scene->addChild(LayerColor::create({0, 0, 255, 255}));
    colourRect(scene.get(), {255, 0, 0}, 128, {0, 32, 64, 32});
    director->runWithScene(std::move(scene));

    std::vector<std::pair<bool, std::string>> results;
    auto record = [&](bool ok, const std::string& path) { results.emplace_back(ok, path); };
    // A bare file name ends up in the writable folder, and the callback receives the full path.
    // The second request names a folder that does not exist, so saving fails and is reported as
    // false without affecting the first.
    director->captureScreen(record, "ScreenShot1.png");
    director->captureScreen(record, (dir / "no-such-folder" / "x.png").string());
    EXPECT_TRUE(results.empty()) << "captures are taken after the next frame";
    frames(1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].first);
    EXPECT_EQ(results[0].second, (dir / "ScreenShot1.png").string());
    EXPECT_FALSE(results[1].first);

    std::string error;
    const image::Image shot = image::loadPng(results[0].second, &error);
    ASSERT_FALSE(shot.empty()) << error;
    ASSERT_EQ(shot.width, 64);
    // The file must match the framebuffer byte for byte, so saving and loading may change neither
    // the colours nor the row order.
    EXPECT_EQ(shot.pixels, context->readPixels());
    // Row 5 lies in the red upper half and row 50 in the plain blue lower half, so an upside-down
    // capture would fail. Each index is (row * 64 + column) * 4, for example 1300 for the first.
    const size_t top = (5 * 64 + 5) * 4, bottom = (50 * 64 + 5) * 4;
    EXPECT_TRUE(
        near({shot.pixels[top], shot.pixels[top + 1], shot.pixels[top + 2], shot.pixels[top + 3]},
             {128, 0, 127, 255}));
    EXPECT_TRUE(near({shot.pixels[bottom], shot.pixels[bottom + 1], shot.pixels[bottom + 2], 255},
                     {0, 0, 255, 255}));
}

TEST_F(Render, ContextRecreationRebuildsTexturesBeforeTheEvent) {
    writeQuadrants("img/q.png");
    auto scene = Scene::create();
    auto fromFile = Sprite::create("img/q.png");
    fromFile->setAnchorPoint({0, 0});
    fromFile->setPosition(0, 48);
    fromFile->setScale(8);
    Sprite* fileSprite = scene->addChild(std::move(fromFile));
    image::Image img{1, 1, {0, 255, 255, 255}};
    // This texture has no file to be reloaded from, so its pixels have to be kept somewhere that
    // survives the loss of the context.
    auto fromMemory = Sprite::createWithTexture(director->getTextureCache().createTexture(img));
    fromMemory->setAnchorPoint({0, 0});
    fromMemory->setPosition(32, 0);
    fromMemory->setScale(32);
    scene->addChild(std::move(fromMemory));
    director->runWithScene(std::move(scene));
    frames(1);
    const auto before = context->readPixels();

    bool texturesReadyAtEvent = false;
    int events = 0;
    director->getEventDispatcher().addCustomEventListener(
        Director::kEventRendererRecreated,
        [&](EventCustom*) {
            ++events;
            // The name is looked up at the time of the event, since a rebuilt texture may have a
            // new one. glIsTexture accepts it only if it exists in the current context, so
            // listeners can use textures straight away.
            texturesReadyAtEvent = glIsTexture(fileSprite->getTexture()->getName()) == GL_TRUE;
        },
        -1);
    ASSERT_TRUE(director->recreateRenderer());
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(texturesReadyAtEvent);
    frames(1);
    // Comparing whole frames covers both textures as well as the shaders and buffers needed to
    // draw them.
    EXPECT_EQ(context->readPixels(), before);
}

}  // namespace
}  // namespace stage::testing
