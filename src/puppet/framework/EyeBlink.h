#pragma once

#include "puppet/core/motion/EyeBlinkMotion.h"

namespace puppet::framework {

// The base model's automatic blink. Nothing applies it by default: the characters blink where
// their motion files animate the eyes. A model that wants it calls updateParam each frame.
class EyeBlink : public puppet::EyeBlinkMotion {
  public:
    void updateParam(puppet::APuppetModel* model) { setParam(model); }
};

}  // namespace puppet::framework
