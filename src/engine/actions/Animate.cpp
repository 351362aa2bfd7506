/*
 * Plays sprite frames by mapping the interval's fraction to a frame index. Starting records the
 * sprite's current frame, update swaps frames only when the index changes, and stop can put the
 * recorded one back.
 */
#include "engine/actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/Sprite.h"

namespace stage {

Animation Animation::fromSheet(const std::string& imagePath, float frameWidth, float frameHeight,
                               int count, float delayPerUnit) {
    Animation a;
    a.delayPerUnit = delayPerUnit;
    Director* d = Director::getInstance();
    std::shared_ptr<Texture2D> sheet = d ? d->getTextureCache().addImage(imagePath) : nullptr;
    if (sheet) a.frames = SpriteFrame::cutSheet(sheet, frameWidth, frameHeight, count, imagePath);
    return a;
}

// The base is initialised first, so the duration is taken before the frames are moved away.
Animate::Animate(Animation animation)
    : ActionInterval(animation.duration()), animation_(std::move(animation)) {}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No index equals -1, so the first update after a start sets a frame.
    shown_ = -1;
    if (auto* sprite = dynamic_cast<Sprite*>(target)) {
        original_ = {sprite->getTexture(), sprite->getTextureRect(), sprite->getImagePath()};
    }
}

// With 4 frames, t = 0.5 shows frame 2; t = 1 gives 4, which the clamp brings back to 3.
void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    const int n = static_cast<int>(animation_.frames.size());
    if (!sprite || n == 0) return;
    // A small slack keeps float round-off from showing a frame one step late.
    const int index = std::clamp(static_cast<int>(std::floor(t * n + 1e-4f)), 0, n - 1);
    if (index == shown_) return;
    shown_ = index;
    sprite->setSpriteFrame(animation_.frames[static_cast<size_t>(index)]);
}

void Animate::stop() {
    if (!animation_.restoreOriginalFrame || !original_.valid()) return;
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setSpriteFrame(original_);
}

}  // namespace stage
