#pragma once

#include <cstdint>

#include "puppet/core/memory/RtObject.h"

namespace puppet {

// A colour packed into one integer (0xAARRGGBB as stored in model files).
class RtColor : public RtObject {
  public:
    RtColor() = default;
    explicit RtColor(int packed) : color(packed) {}

    int getColor() const { return color; }
    void setColor(int packed) { color = packed; }
    int alpha() const { return (static_cast<uint32_t>(color) >> 24) & 0xFF; }
    int red() const { return (color >> 16) & 0xFF; }
    int green() const { return (color >> 8) & 0xFF; }
    int blue() const { return color & 0xFF; }

  private:
    int color = 0;
};

}  // namespace puppet
