#pragma once
// A particle emitter in the scene: simulates its ParticleSystem every frame and draws the live
// particles as textured quads at the node's position and scale.
//
// The texture is the one embedded in the particle file, else the file it names, else a soft
// round dot made here. A file that cannot be read or parsed gives an empty, finished node (one
// log line): with auto-removal on it leaves at its first frame, so a screen needs no check.
// With auto-removal the node removes itself once emission is over and the last particle died.

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/core/Texture2D.h"
#include "engine/particles/ParticleQuads.h"
#include "engine/particles/ParticleSystem.h"

namespace stage {

class ParticleSystemNode : public Node {
  public:
    explicit ParticleSystemNode(ParticleConfig config, uint32_t seed = 1);
    ~ParticleSystemNode() override;

    // "particle/lost6.plist", an asset path.
    static std::unique_ptr<ParticleSystemNode> create(const std::string& plistPath,
                                                      uint32_t seed = 1);
    static std::unique_ptr<ParticleSystemNode> create(ParticleConfig config, uint32_t seed = 1) {
        return std::make_unique<ParticleSystemNode>(std::move(config), seed);
    }

    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    ParticleSystem& system() { return system_; }
    const ParticleSystem& system() const { return system_; }
    bool loaded() const { return loaded_; }
    const std::string& getFile() const { return file_; }

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Mat4& nodeToWorld) override;
    const char* typeName() const override { return "ParticleSystem"; }
    void describe(NodeInfo& info) const override;

  private:
    void loadTexture();

    ParticleSystem system_;
    std::shared_ptr<Texture2D> texture_;
    std::string file_;
    bool autoRemove_ = false;
    bool loaded_ = true;
};

}  // namespace stage
