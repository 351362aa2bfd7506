/*
 * Plain integer and float coordinate pairs with public fields, both starting at 0, 0 unless given
 * values.
 */
#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class RtPoint : public RtObject {
  public:
    RtPoint() = default;
    RtPoint(int x_, int y_) : x(x_), y(y_) {}
    int x = 0, y = 0;
};

class RtPointF : public RtObject {
  public:
    RtPointF() = default;
    RtPointF(float x_, float y_) : x(x_), y(y_) {}
    float x = 0, y = 0;
};

}  // namespace puppet
