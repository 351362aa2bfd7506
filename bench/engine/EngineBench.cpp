// Engine frame costs, headless on llvmpipe.
//
//   EmptyFrame            baseline: clear + present of a 640 x 960 frame
//   Frame500Sprites       a full frame of 500 moving sprites (GL included)
//   Visit500Sprites       our code only: schedules, visit, transforms and
//                         batching of the same scene, no GL calls
//   StartupToFirstFrame   context + director + test scene + first frame

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/driver/DemoScene.h"
#include "engine/gl/HeadlessContext.h"

namespace {

using namespace stage;

struct Engine {
    Engine() {
        surface = gl::HeadlessContext::create(640, 960);
        director = std::make_unique<Director>(*surface);
        director->setDesignResolutionSize(640, 1136);
    }
    ~Engine() {
        director.reset();
        surface.reset();
    }
    std::unique_ptr<gl::HeadlessContext> surface;
    std::unique_ptr<Director> director;
};

// 500 sprites: 250 from one texture, 200 from another, 50 untextured (three
// batches, as a screen built from a few sheets gives); each moves a little
// every frame on a per-frame timer.
std::unique_ptr<Scene> spriteScene(Director& d) {
    auto scene = Scene::create();
    image::Image img{32, 32, std::vector<uint8_t>(32 * 32 * 4, 200)};
    auto texA = d.getTextureCache().createTexture(img);
    auto texB = d.getTextureCache().createTexture(img);
    for (int i = 0; i < 500; ++i) {
        std::unique_ptr<Sprite> s;
        if (i >= 450) {
            s = Sprite::create();
            s->setTextureRect({0, 0, 24, 24});
            s->setColor({255, 120, 40});
        } else {
            s = Sprite::createWithTexture(i < 250 ? texA : texB);
        }
        s->setPosition(static_cast<float>(i % 25) * 25, static_cast<float>(i / 25) * 56);
        s->setOpacity(static_cast<uint8_t>(128 + i % 128));
        s->setRotation(static_cast<float>(i));
        Sprite* h = scene->addChild(std::move(s));
        h->schedule([h](float dt) { h->setPositionX(h->getPositionX() + dt); }, 0, "move");
    }
    return scene;
}

void EmptyFrame(benchmark::State& state) {
    Engine e;
    e.director->runWithScene(Scene::create());
    for (auto _ : state) e.director->drawFrame();
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond);

void Frame500Sprites(benchmark::State& state) {
    Engine e;
    e.director->runWithScene(spriteScene(*e.director));
    for (auto _ : state) e.director->drawFrame();
    state.counters["draw_calls"] = e.director->getRenderer().lastFrameStats().drawCalls;
}
BENCHMARK(Frame500Sprites)->Unit(benchmark::kMicrosecond);

void Visit500Sprites(benchmark::State& state) {
    Engine e;
    e.director->runWithScene(spriteScene(*e.director));
    Renderer& r = e.director->getRenderer();
    Scene* scene = e.director->getRunningScene();
    for (auto _ : state) {
        e.director->getScheduler().update(Director::kFrameInterval);
        scene->visit(r, Mat4::identity(), 255, Color3B::white());
        r.discard();
    }
}
BENCHMARK(Visit500Sprites)->Unit(benchmark::kMicrosecond);

void StartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Engine e;
        e.director->runWithScene(driver::createDemoScene());
        e.director->drawFrame();
        benchmark::DoNotOptimize(e.surface->readPixels().size());
    }
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
