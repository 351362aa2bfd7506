/*
 * Steps a banner's opacity and height once per tick, with the flag and the current opacity
 * together choosing between rising, holding and fading out.
 */
#include "scenes/home/screen/BannerAnimation.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace kiraru::scenes {

// The banner must already be in place, since its current y becomes the base. A null banner turns
// tick() into a no-op.
void BannerAnimation::attach(stage::Node* banner, float rh) {
    banner_ = banner;
    rh_ = rh;
    baseY_ = banner ? banner->getPositionY() : 0;
}

void BannerAnimation::tick() {
    if (!banner_) return;
    const int opacity = banner_->getOpacity();
    if (flag_ && opacity < 255) {
        const int next = std::min(opacity + steps_.fadeIn, 255);
        banner_->setOpacity(static_cast<unsigned char>(next));
        // Rises quickly at first, slowing to a stop as it becomes opaque.
        const int rise = static_cast<int>((255 - next) * 0.1);
        // With a fade-in of 10, the first tick reaches opacity 10 and rises 24 steps, the next 23,
        // the last 0.
        banner_->setPositionY(banner_->getPositionY() + static_cast<float>(rise) * rh_);
        held_ = 0;
    } else if (flag_) {
        if (++held_ > steps_.holdFrames) flag_ = false;
    } else {
        const int next = std::max(opacity - steps_.fadeOut, 0);
        if (next != opacity) banner_->setOpacity(static_cast<unsigned char>(next));
        if (next == 0) banner_->setPositionY(baseY_);
    }
}

}  // namespace kiraru::scenes
