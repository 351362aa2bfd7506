#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

// A 2D affine matrix as model files store it (tag 17): x' = m00·x + m01·y + m02,
// y' = m10·x + m11·y + m12. Kept when read; no update step uses it.
class RtAffineTransform : public RtObject {
  public:
    RtAffineTransform() = default;
    RtAffineTransform(float m00_, float m10_, float m01_, float m11_, float m02_, float m12_)
        : m00(m00_), m10(m10_), m01(m01_), m11(m11_), m02(m02_), m12(m12_) {}

    float m00 = 1, m10 = 0, m01 = 0, m11 = 1, m02 = 0, m12 = 0;
};

}  // namespace puppet
