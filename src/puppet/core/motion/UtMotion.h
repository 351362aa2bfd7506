#pragma once

namespace puppet {

class UtMotion {
  public:
    // 0 below 0, 1 above 1, else 0.5 − 0.5·cos(x·3.1415). The constant is 3.1415 rather than π,
    // so the curve stops a hair short of 1 inside the range (0.5 gives 0.4999768); motion files
    // are tuned against exactly this curve.
    static float getEasingSine(float x);
};

}  // namespace puppet
