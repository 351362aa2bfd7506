#pragma once
// The character on the home screen: a drag turns her gaze toward the finger (one move event
// behind), and every single-finger release is a tap at the last recorded point, answered by
// the head or body reaction.

#include <memory>

#include "character/CharaViewBase.h"

class CharaView : public CharaViewBase {
  public:
    CharaView();
    // The view, ready for the screen to add to its layer.
    static std::unique_ptr<CharaView> createDrawNode();

    const char* typeName() const override { return "CharaView"; }

  protected:
    void touchesBegan(const std::vector<stage::Touch*>& touches) override;
    void touchesMoved(const std::vector<stage::Touch*>& touches) override;
    void touchesEnded(const std::vector<stage::Touch*>& touches) override;
};
