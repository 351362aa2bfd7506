/*
 * Runs one particle simulation as a scene node. create() parses the particle file, the constructor
 * places the node at the configured source position and picks a texture, and entering the scene
 * schedules the per-frame update. An update hands the emitter position to the simulation, steps
 * it, then may remove the node. Drawing reserves four vertices per live particle in the renderer's
 * buffer, writes them in place and fades them there. A failed load still gives a node, with an
 * empty configuration and emission already stopped.
 */
#include "engine/ui/ParticleSystemNode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/image/Image.h"
#include "engine/system/Log.h"

namespace stage {

namespace {

// A white dot with a soft edge, premultiplied, for files that bring no texture.
image::Image softDot() {
    constexpr int kSide = 32;
    image::Image img{kSide, kSide, std::vector<uint8_t>(kSide * kSide * 4)};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Sampling at pixel centres keeps the dot symmetric: x = 0 maps to -0.96875 and x = 31
            // to +0.96875.
            const float dx = (x + 0.5f) / kSide * 2 - 1, dy = (y + 0.5f) / kSide * 2 - 1;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            // Squaring softens the edge: halfway out a is 0.5 and v is 64, not 128. Corners lie
            // beyond radius 1, where the clamp gives 0.
            const auto v = static_cast<uint8_t>(std::lround(a * a * 255));
            uint8_t* p = &img.pixels[(static_cast<size_t>(y) * kSide + x) * 4];
            p[0] = p[1] = p[2] = p[3] = v;
        }
    }
    return img;
}

ParticleConfig emptyConfig() {
    ParticleConfig c;
    c.duration = 0;
    c.maxParticles = 0;
    return c;
}

}  // namespace

ParticleSystemNode::ParticleSystemNode(ParticleConfig config, uint32_t seed)
    : system_(std::move(config), seed) {
    setAnchorPoint({0, 0});
    // The config was moved into system_, so from here on it is read through system_.config();
    // loadTexture() does the same.
    setPosition(system_.config().sourcePositionX, system_.config().sourcePositionY);
    loadTexture();
}

ParticleSystemNode::~ParticleSystemNode() = default;

std::unique_ptr<ParticleSystemNode> ParticleSystemNode::create(const std::string& plistPath,
                                                               uint32_t seed) {
    std::optional<ParticleConfig> config = ParticleConfig::load(plistPath);
    std::unique_ptr<ParticleSystemNode> node;
    if (config) {
        node = std::make_unique<ParticleSystemNode>(std::move(*config), seed);
    } else {
        node = std::make_unique<ParticleSystemNode>(emptyConfig(), seed);
        node->system_.stopSystem();
        node->loaded_ = false;
    }
    node->file_ = plistPath;
    return node;
}

// Without a director texture_ stays null and draw() returns early. An embedded image that fails to
// decode leads straight to the dot; the named file is not tried.
void ParticleSystemNode::loadTexture() {
    Director* d = Director::getInstance();
    if (!d) return;
    const ParticleConfig& c = system_.config();
    if (!c.textureImageData.empty()) {
        std::string error;
        image::Image img = image::decodePng(c.textureImageData, &error);
        if (!img.empty()) {
            texture_ = d->getTextureCache().createTexture(std::move(img));
            return;
        }
        logWarning("particles: embedded texture unreadable (%s); drawing dots", error.c_str());
    } else if (!c.textureFileName.empty()) {
        texture_ = d->getTextureCache().addImage(c.textureFileName);
        if (texture_) return;
    }
    // One dot shared by every node of this director.
    static std::weak_ptr<Texture2D> dot;
    // Compared, never dereferenced: a dot made through another director's texture cache is not
    // reused. The weak pointer alone does not keep the dot alive.
    static const Director* dotOwner = nullptr;
    texture_ = dotOwner == d ? dot.lock() : nullptr;
    if (!texture_) {
        texture_ = d->getTextureCache().createTexture(softDot());
        dot = texture_;
        dotOwner = d;
    }
}

void ParticleSystemNode::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystemNode::update(float dt) {
    // Particles born now are told where the emitter is, in the node's own units, so free
    // particles stay behind when the node moves.
    const float sx = getScaleX() != 0 ? getScaleX() : 1, sy = getScaleY() != 0 ? getScaleY() : 1;
    // Dividing by the scale cancels the scaling applied when drawing: at x = 100 and scale 2 the
    // emitter sits at 50. A zero scale counts as 1 to avoid dividing by zero.
    system_.setEmitterPosition(getPositionX() / sx, getPositionY() / sy);
    system_.update(dt);
    // Must stay last: the parent owns this node, so removal may destroy it.
    if (autoRemove_ && system_.finished()) removeFromParent();
}

void ParticleSystemNode::draw(Renderer& renderer, const Mat4& nodeToWorld) {
    const int count = system_.count();
    if (count == 0 || displayedOpacity_ == 0) return;
    // Checked before appendQuads(), so no quads are reserved and then left unwritten.
    if (!texture_ || !texture_->getName()) return;
    const Affine2D m{nodeToWorld.m[0], nodeToWorld.m[1],  nodeToWorld.m[4],
                     nodeToWorld.m[5], nodeToWorld.m[12], nodeToWorld.m[13]};
    // The quads go straight into the renderer's vertex buffer.
    static_assert(sizeof(QuadVertex) == sizeof(ParticleVertex) &&
                  offsetof(QuadVertex, u) == offsetof(ParticleVertex, u) &&
                  offsetof(QuadVertex, r) == offsetof(ParticleVertex, r));
    const float fade = static_cast<float>(displayedOpacity_) / 255.0f * renderer.alphaMultiplier();
    QuadVertex* quads =
        renderer.appendQuads(texture_->getName(), static_cast<size_t>(count), getGlobalZOrder());
    writeParticleQuads(system_, m, reinterpret_cast<ParticleVertex*>(quads));
    if (fade < 1) {
        // Colour is scaled along with alpha; at fade 0.5 a channel of 201 becomes 100, the cast
        // dropping the fraction.
        for (QuadVertex* v = quads; v != quads + 4 * static_cast<size_t>(count); ++v) {
            v->r = static_cast<uint8_t>(v->r * fade);
            v->g = static_cast<uint8_t>(v->g * fade);
            v->b = static_cast<uint8_t>(v->b * fade);
            v->a = static_cast<uint8_t>(v->a * fade);
        }
    }
}

void ParticleSystemNode::describe(NodeInfo& info) const {
    if (!file_.empty()) info.image = file_;
}

}  // namespace stage
