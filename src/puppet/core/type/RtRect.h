/*
 * Integer and float rectangles stored as a corner plus a size; right, bottom and centre are
 * derived on each call, so changing x or y moves the whole rectangle.
 */
#pragma once

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class RtRect : public RtObject {
  public:
    RtRect() = default;
    RtRect(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}

    int x = 0, y = 0, width = 0, height = 0;
};

class RtRectF : public RtObject {
  public:
    RtRectF() = default;
    RtRectF(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}

    void setRect(float x_, float y_, float w, float h) {
        x = x_;
        y = y_;
        width = w;
        height = h;
    }
    void setRect(const RtRectF& r) { setRect(r.x, r.y, r.width, r.height); }
    // Grows the rectangle by dx, dy on every side.
    void expand(float dx, float dy) {
        // The size grows by twice dx because both sides move: x 10, width 20 and dx 3 give x 7,
        // width 26, with the centre still at 20.
        x -= dx;
        y -= dy;
        width += dx * 2;
        height += dy * 2;
    }
    float getCenterX() const { return x + width / 2; }
    float getCenterY() const { return y + height / 2; }
    float getRight() const { return x + width; }
    float getBottom() const { return y + height; }

    float x = 0, y = 0, width = 0, height = 0;
};

}  // namespace puppet
