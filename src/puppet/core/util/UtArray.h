#pragma once

namespace puppet {

class MemoryParam;

class UtArray {
  public:
    // n floats (passed as doubles through the variadic call) in a new array of `memory`.
    static float* floatArray(MemoryParam* memory, int n, ...);
    static void dumpPoints(const float* points, int numPoints, int ptOffset = 0, int ptStep = 2);
};

}  // namespace puppet
