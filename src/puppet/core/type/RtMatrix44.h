#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

// 4 × 4 float matrix, column-major (element (row r, column c) at tr[c * 4 + r]).
class RtMatrix44 : public RtObject {
  public:
    RtMatrix44();

    void identity();
    // dst = a · b; `affineOnly` skips the bottom row (a and b are 2D/3D affine).
    static void mult(const float* a, const float* b, float* dst, bool affineOnly = false);
    // Multiplies on the right: this = this · T.
    void translate(float x, float y, float z);
    void scale(float x, float y, float z);
    void rotateX(float radians);
    void rotateY(float radians);
    void rotateZ(float radians);

    float* getArray() { return tr; }
    const float* getArray() const { return tr; }
    void setMatrix(const float* values);
    void getCopyMatrix(float* dst) const;

  private:
    void multRight(const float* m);

    float tr[16];
};

}  // namespace puppet
