#pragma once

#include <map>
#include <string>

#include "puppet/framework/Matrix44.h"

namespace puppet::framework {

// Maps the model's canvas (canvas units, Y down) into view units (Y up) and applies the layout
// block of a model settings file.
class ModelMatrix : public Matrix44 {
  public:
    // Identity, then 2 units wide (or, for a canvas wider than high, height / width high),
    // centred on the origin.
    ModelMatrix(float width, float height);

    // The canvas becomes w view units wide (h high), aspect kept, Y flipped.
    void setWidth(float w);
    void setHeight(float h);
    // Canvas centre / right edge / bottom edge at the given view coordinate.
    void centerX(float x);
    void centerY(float y);
    void setCenterPosition(float x, float y) {
        centerX(x);
        centerY(y);
    }
    void right(float x);
    void bottom(float y);
    // Canvas left / top edge at the given view coordinate.
    void left(float x) { m[12] = x; }
    void top(float y) { m[13] = y; }

    // Two passes in the map's key order: first "width" / "height", then the position keys
    // ("bottom", "center_x", "center_y", "left", "right", "top", "x", "y"); for each axis the
    // last key applied wins. Other keys are ignored.
    void setupLayout(const std::map<std::string, float>& layout);

    float getCanvasWidth() const { return canvasWidth; }
    float getCanvasHeight() const { return canvasHeight; }

  private:
    float canvasWidth;
    float canvasHeight;
};

}  // namespace puppet::framework
