#pragma once
// Kiraru on a headless stage at the app's design size, 640 x 1136 pixels: the built asset tree,
// in-memory saved settings, a director running one of three scenes — empty, the home view, or
// a node that updates and draws the same runtime model by itself (the runtime's own frame,
// without the framework and the character around it).

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "character/CharaManager.h"
#include "character/CharaModel.h"
#include "character/CharaView.h"
#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/AssetFiles.h"
#include "puppet/core/facade/PuppetModelOpenGL.h"
#include "puppet/framework/Matrix44.h"
#include "puppet/framework/ModelMatrix.h"

namespace chara_bench {

// The runtime model alone: three head angles on a sine (so the deformers have work), update,
// the same matrix the manager hands over, draw.
class RuntimeOnlyNode : public stage::Node {
  public:
    explicit RuntimeOnlyNode(CharaModel& model) : model_(model) {}
    void draw(stage::Renderer& renderer, const stage::Mat4& nodeToWorld) override {
        renderer.addCustomCommand(
            0,
            [this](const stage::Mat4&) {
                auto* rt = static_cast<puppet::PuppetModelOpenGL*>(model_.getRuntimeModel());
                const float s = std::sin(static_cast<float>(frame_++) * 0.05f);
                rt->setParamFloat("PARAM_ANGLE_X", 10 * s);
                rt->setParamFloat("PARAM_ANGLE_Y", 5 * s);
                rt->setParamFloat("PARAM_ANGLE_Z", 3 * s);
                rt->update();
                puppet::framework::Matrix44 projection;
                projection.scale(1, 640.0f / 1136.0f);
                float out[16];
                puppet::framework::Matrix44::mul(projection.getArray(),
                                                 model_.getModelMatrix()->getArray(), out);
                rt->setMatrix(out);
                rt->draw();
            },
            nodeToWorld);
    }

  private:
    CharaModel& model_;
    int frame_ = 0;
};

class CharaStage {
  public:
    enum class Scene { Empty, Home, RuntimeOnly };

    explicit CharaStage(Scene kind) {
        // llvmpipe rasterises on the calling thread, so CPU time holds the whole frame and
        // stays comparable on a busy machine (LP_NUM_THREADS from the environment wins).
        setenv("LP_NUM_THREADS", "0", 0);
        stage::AssetFiles::setRoot(KIRARU_ASSET_DIR);
        store_ = stage::SettingsStore::inMemory();
        stage::SettingsStore::setCurrent(store_.get());
        std::string error;
        context_ = stage::gl::HeadlessContext::create(640, 1136, &error);
        if (!context_) return;
        director_ = std::make_unique<stage::Director>(*context_);
        director_->setDesignResolutionSize(640, 1136);
        director_->getFileUtils().setSearchPaths({KIRARU_ASSET_DIR});
        auto scene = stage::Scene::create();
        if (kind == Scene::Home) view_ = scene->addChild(CharaView::createDrawNode());
        if (kind == Scene::RuntimeOnly)
            scene->addChild(
                std::make_unique<RuntimeOnlyNode>(*CharaManager::getInstance()->getModel()));
        director_->runWithScene(std::move(scene));
        for (int i = 0; i < 5; ++i) frame();  // programs, mask buffer, driver caches
    }
    ~CharaStage() {
        if (view_) view_->delToucheEvent();
        CharaManager::releaseInstance();
        director_.reset();
        context_.reset();
        stage::SettingsStore::setCurrent(nullptr);
    }
    CharaStage(const CharaStage&) = delete;
    CharaStage& operator=(const CharaStage&) = delete;

    bool ok() const { return director_ != nullptr; }
    // One engine frame at 60 fps, finished on the GL side.
    void frame() {
        director_->drawFrame(stage::Director::kFrameInterval);
        glFinish();
    }

  private:
    std::unique_ptr<stage::SettingsStore> store_;
    std::unique_ptr<stage::gl::HeadlessContext> context_;
    std::unique_ptr<stage::Director> director_;
    CharaView* view_ = nullptr;
};

}  // namespace chara_bench
