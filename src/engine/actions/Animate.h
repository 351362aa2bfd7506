#pragma once
// Sprite-sheet animation: a list of frames shown one after another on a sprite, each for the
// same time.

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/core/SpriteFrame.h"

namespace stage {

struct Animation {
    std::vector<SpriteFrame> frames;
    float delayPerUnit = 0.1f;  // seconds each frame shows
    // Put the sprite's own frame back when the animation ends or is stopped.
    bool restoreOriginalFrame = false;

    float duration() const { return delayPerUnit * static_cast<float>(frames.size()); }

    // `count` frames of frameWidth x frameHeight cut from the sheet `imagePath` (row by row
    // from the top left). A missing sheet gives no frames (the animation then does nothing).
    static Animation fromSheet(const std::string& imagePath, float frameWidth, float frameHeight,
                               int count, float delayPerUnit);
};

// Shows the animation's frames on a Sprite target (other nodes are left alone). Frame i shows
// from i * delay until (i + 1) * delay; wrap it in RepeatForever to loop.
class Animate final : public ActionInterval {
  public:
    explicit Animate(Animation animation);
    static std::unique_ptr<Animate> create(Animation animation) {
        return std::make_unique<Animate>(std::move(animation));
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    std::unique_ptr<Action> clone() const override { return create(animation_); }

    int currentFrameIndex() const { return shown_; }

  private:
    Animation animation_;
    SpriteFrame original_;
    int shown_ = -1;
};

}  // namespace stage
