#pragma once
// A real headless GL context and director for widget tests, with the repository's font table,
// an asset folder of its own for generated pictures, and touch helpers in design points.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/image/Image.h"
#include "engine/system/AssetFiles.h"
#include "engine/ui/TextService.h"

namespace ui_test {

using namespace stage;

class UiTest : public ::testing::Test {
  protected:
    // Window pixels equal design points (y flipped), so pixel checks read design places.
    static constexpr int kW = 320, kH = 480;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        assets = std::filesystem::path(KIRARU_BINARY_DIR) / "test-tmp" / "ui" /
                 (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(assets);
        std::filesystem::create_directories(assets / "img");
        AssetFiles::setRoot(assets.string());
        TextService::setRenderer(std::make_unique<TextRenderer>(FontResolver(
            "/nonexistent-asset-root",
            FontTable::load(std::string(KIRARU_SOURCE_DIR) + "/content/fonts/fonts.tsv"))));
        std::string error;
        context = gl::HeadlessContext::create(kW, kH, &error);
        ASSERT_TRUE(context) << error;
        director = std::make_unique<Director>(*context);
        director->getFileUtils().setSearchPaths({assets.string()});
        scene = Scene::create();
        root = scene.get();
        director->runWithScene(std::move(scene));
    }

    void TearDown() override {
        director.reset();
        context.reset();
        TextService::setRenderer(nullptr);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) director->drawFrame();
    }

    // A plain opaque picture img/NAME.png of w x h in one colour.
    std::string picture(const std::string& name, int w, int h, Color4B c = {255, 255, 255, 255}) {
        image::Image img{w, h, {}};
        for (int i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), {c.r, c.g, c.b, c.a});
        const std::string rel = "img/" + name + ".png";
        EXPECT_TRUE(image::savePng((assets / rel).string(), img));
        return rel;
    }

    // Touches at design points (x, y up).
    TouchPoint at(float x, float y, int id = 0) const {
        return {id, x, static_cast<float>(kH) - y};
    }
    void down(float x, float y, int id = 0) { director->touchesBegan({at(x, y, id)}); }
    void move(float x, float y, int id = 0) { director->touchesMoved({at(x, y, id)}); }
    void up(float x, float y, int id = 0) { director->touchesEnded({at(x, y, id)}); }
    void tap(float x, float y) {
        down(x, y);
        up(x, y);
    }

    // Pixels of the last frame, rows from the top.
    struct Pixels {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        // Design point (x, y up).
        Color4B at(int x, int y) const {
            const size_t i = (static_cast<size_t>(h - 1 - y) * w + x) * 4;
            return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
        }
        // How many pixels in the box [x0, x1) x [y0, y1) are within `tol` of `c`.
        int count(int x0, int y0, int x1, int y1, Color4B c, int tol = 24) const {
            int n = 0;
            for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
                for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                    const Color4B p = at(x, y);
                    if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol &&
                        std::abs(p.b - c.b) <= tol)
                        ++n;
                }
            }
            return n;
        }
    };
    Pixels pixels() const { return {context->readPixels(), kW, kH}; }

    std::filesystem::path assets;
    std::unique_ptr<gl::HeadlessContext> context;
    std::unique_ptr<Director> director;
    std::unique_ptr<Scene> scene;
    Scene* root = nullptr;
};

}  // namespace ui_test
