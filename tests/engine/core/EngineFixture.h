/*
 * Gives each engine test its own headless GL context with a director built on it, and the means to
 * drive and inspect them. SetUp starts a 64 x 64 window, and a test may call start again for
 * another size. Frames advance only when the test asks for them, after which pixels can be read
 * back and compared with a small tolerance. The director refers to the context, so it is always
 * released first.
 */
#pragma once
// A real headless GL context and a director on it, for engine tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/gl/HeadlessContext.h"

namespace stage::testing {

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { start(64, 64); }

    void start(int w, int h) {
        director.reset();
        std::string error;
        context = gl::HeadlessContext::create(w, h, &error);
        // A fatal assertion returns from this function alone. In SetUp it also keeps the test body
        // from running, but a test that calls start itself carries on with a null director.
        ASSERT_TRUE(context) << error;
        director = std::make_unique<Director>(*context);
    }

    void TearDown() override {
        director.reset();
        context.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) director->drawFrame();
    }

    // Pixel (x, y) of the last frame, y counted from the top.
    Color4B pixel(int x, int y) const {
        // Reads back the whole framebuffer on each call. In a 64-wide window pixel (2, 60) starts
        // at byte (60 * 64 + 2) * 4 = 15368. Coordinates are not checked, so they must lie inside
        // the window.
        const auto px = context->readPixels();
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(context->pixelWidth()) + x) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }

    // Declared before the director so that default destruction, which runs in reverse order, also
    // releases the director first.
    std::unique_ptr<gl::HeadlessContext> context;
    std::unique_ptr<Director> director;
};

// Sets a flag when destroyed, and counts enter/exit.
class ProbeNode : public Node {
  public:
    // The flag is written from the destructor, so it must outlive the node. Null means that nobody
    // is told.
    explicit ProbeNode(bool* destroyed = nullptr) : destroyed_(destroyed) {}
    ~ProbeNode() override {
        if (destroyed_) *destroyed_ = true;
    }
    void onEnter() override {
        Node::onEnter();
        ++enters;
    }
    void onExit() override {
        ++exits;
        Node::onExit();
    }
    int enters = 0, exits = 0;

  private:
    bool* destroyed_;
};

// Compares each channel, alpha included, on its own. With the default tolerance 127 matches 128,
// which absorbs rounding in blending. The returned result carries both colours into the failure
// message.
inline ::testing::AssertionResult near(Color4B got, Color4B want, int tolerance = 2) {
    auto off = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a)) {
        return ::testing::AssertionFailure()
               << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
               << int(got.a) << ") want (" << int(want.r) << "," << int(want.g) << ","
               << int(want.b) << "," << int(want.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace stage::testing
