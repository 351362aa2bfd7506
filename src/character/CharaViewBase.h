#pragma once
// What the home and photo views share: the node that draws the character each frame through a
// custom render command (push the model-view matrix, load the node's transform, the manager's
// onUpdate, pop), the device-to-screen matrix, the identity view matrix, and an all-at-once
// touch listener at fixed priority 100.
//
// Touch points reach the views already mapped into the design area through the letterbox
// fit: a touch's design location (Y up) becomes the device point (x, H - y) over the design
// size W x H, and device-to-screen maps it to x in -1..1 and y in -H/W..H/W. So gaze and hit
// areas line up with the drawn character at every window size.
//
// The listener is registered on enter and stays until delToucheEvent() (the screen calls it
// before it changes scene), or until the view is destroyed.

#include <memory>
#include <vector>

#include "engine/core/Node.h"

namespace stage {
class Event;
class EventListenerTouchAllAtOnce;
class Touch;
}  // namespace stage

namespace puppet::framework {
class Matrix44;
class ViewMatrix;
}  // namespace puppet::framework

class TouchManager;

class CharaViewBase : public stage::Node {
  public:
    static constexpr int kTouchPriority = 100;

    ~CharaViewBase() override;

    void onEnter() override;
    void onExit() override;
    void draw(stage::Renderer& renderer, const stage::Mat4& nodeToWorld) override;

    // Removes the touch listener from the engine's event dispatcher.
    void delToucheEvent();

    // Device pixels (Y down, design size) to screen; then through the inverse view matrix.
    float transformScreenX(float deviceX) const;
    float transformScreenY(float deviceY) const;
    float transformViewX(float deviceX) const;
    float transformViewY(float deviceY) const;

    // The touch's design location as a device point (Y down).
    static stage::Vec2 devicePoint(const stage::Touch& touch);

    TouchManager* getTouchManager() const { return touchMgr.get(); }
    bool hasTouchListener() const { return listener != nullptr; }

  protected:
    CharaViewBase();

    virtual void touchesBegan(const std::vector<stage::Touch*>& touches) = 0;
    virtual void touchesMoved(const std::vector<stage::Touch*>& touches) = 0;
    virtual void touchesEnded(const std::vector<stage::Touch*>& touches) = 0;

    std::unique_ptr<TouchManager> touchMgr;
    std::unique_ptr<puppet::framework::Matrix44> deviceToScreen;
    std::unique_ptr<puppet::framework::ViewMatrix> viewMatrix;

  private:
    std::shared_ptr<stage::EventListenerTouchAllAtOnce> listener;
    unsigned releasesAtEnter = 0;
};
