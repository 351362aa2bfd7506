#pragma once
// The level-up and bonus banners: raised by a flag, a banner fades in while rising, holds fully
// opaque for a number of frames, then fades out and drops back to where it was placed. One
// tick per frame, one step per tick.

namespace stage {
class Node;
}

namespace kiraru::scenes {

class BannerAnimation {
  public:
    struct Steps {
        int fadeIn;      // opacity added per frame while rising
        int fadeOut;     // opacity taken per frame after the hold
        int holdFrames;  // the flag clears after more than this many opaque frames
    };
    static constexpr Steps kLevelUp{10, 7, 15};
    static constexpr Steps kBonus{7, 10, 45};

    explicit BannerAnimation(Steps steps) : steps_(steps) {}

    // Remembers the banner's y as its base; it rises in steps of rh.
    void attach(stage::Node* banner, float rh);
    void raise() { flag_ = true; }
    bool isRaised() const { return flag_; }
    void tick();

  private:
    Steps steps_;
    float rh_ = 1;
    stage::Node* banner_ = nullptr;
    float baseY_ = 0;
    bool flag_ = false;
    int held_ = 0;
};

}  // namespace kiraru::scenes
