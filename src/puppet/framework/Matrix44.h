#pragma once

namespace puppet::framework {

// A column-major 4×4 float matrix used for 2D scale and translation: element (row r, column c)
// is m[r + 4c], so m[0] / m[5] are the X / Y scales and m[12] / m[13] the translations.
// The point transforms read only those four elements.
class Matrix44 {
  public:
    Matrix44() { identity(); }
    virtual ~Matrix44() = default;
    Matrix44(const Matrix44&) = default;
    Matrix44& operator=(const Matrix44&) = default;

    void identity();
    // Copies 16 floats in.
    void setMatrix(const float* values);
    const float* getArray() const { return m; }
    float* getArray() { return m; }

    // dst = A·B (column-major). Computed into a temporary first, so dst may be a or b.
    static void mul(const float* a, const float* b, float* dst);

    // this = T(x, y)·this.
    void multTranslate(float x, float y);
    // Stores the translation (no multiplication).
    void translate(float x, float y) {
        m[12] = x;
        m[13] = y;
    }
    // this = S(x, y)·this, S = diag(x, y, 1, 1).
    void multScale(float x, float y);
    // Stores the scales (no multiplication).
    void scale(float x, float y) {
        m[0] = x;
        m[5] = y;
    }

    float getScaleX() const { return m[0]; }
    float getScaleY() const { return m[5]; }
    float getTranslateX() const { return m[12]; }
    float getTranslateY() const { return m[13]; }

    float transformX(float x) const { return m[0] * x + m[12]; }
    float transformY(float y) const { return m[5] * y + m[13]; }
    float invertTransformX(float x) const { return (x - m[12]) / m[0]; }
    float invertTransformY(float y) const { return (y - m[13]) / m[5]; }

    // this = M·this: the appended matrix is applied after this one.
    void append(const Matrix44* other);

  protected:
    float m[16];
};

}  // namespace puppet::framework
