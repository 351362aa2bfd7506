#pragma once
// The character in the photo mode: one finger moves her by 0.4 a move event in the direction
// the finger went, two fingers scale her by 0.2 whenever their distance, rounded down to tens
// of points, grows or shrinks. After a pinch, one-finger moves do nothing until the next touch
// starts. No tap reactions here.

#include <memory>

#include "character/CharaViewBase.h"

class PhotoView : public CharaViewBase {
  public:
    static constexpr float kMoveStep = 0.4f;
    static constexpr float kScaleStep = 0.2f;

    PhotoView();
    static std::unique_ptr<PhotoView> createDrawNode();

    // Forward to the manager's pending gestures.
    void updateModelMove(float dx, float dy);
    void updateModelScale(float delta);
    void updateModelRotate(float delta);

    bool isPinching() const { return pinching; }
    const char* typeName() const override { return "PhotoView"; }

    // int(distance + 0.5) rounded down to a multiple of 10.
    static int roundedDistance(stage::Vec2 a, stage::Vec2 b);

  protected:
    void touchesBegan(const std::vector<stage::Touch*>& touches) override;
    void touchesMoved(const std::vector<stage::Touch*>& touches) override;
    void touchesEnded(const std::vector<stage::Touch*>& touches) override;

  private:
    bool pinching = false;
};
