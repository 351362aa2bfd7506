/*
 * Computes the scale and translation that place a canvas in view units, at construction and again
 * from a layout block. Edge and centre positions are derived from the current scale, so sizing
 * must come first.
 */
#include "puppet/framework/ModelMatrix.h"

namespace puppet::framework {

ModelMatrix::ModelMatrix(float width, float height) : canvasWidth(width), canvasHeight(height) {
    if (width > height) {
        setHeight(height / width);
    } else {
        setWidth(2.0f);
    }
    // A 1000 by 2000 canvas gets scales 0.002 and -0.002, then translations -1 and 2, so its top
    // lies at 2 and its bottom at -2.
    centerX(0);
    centerY(0);
}

void ModelMatrix::setWidth(float w) {
    float s = w / canvasWidth;
    scale(s, -s);
}

void ModelMatrix::setHeight(float h) {
    float s = h / canvasHeight;
    scale(s, -s);
}

void ModelMatrix::centerX(float x) {
    m[12] = x - canvasWidth * m[0] * 0.5f;
}

void ModelMatrix::centerY(float y) {
    m[13] = y - canvasHeight * m[5] * 0.5f;
}

void ModelMatrix::right(float x) {
    m[12] = x - canvasWidth * m[0];
}

void ModelMatrix::bottom(float y) {
    m[13] = y - canvasHeight * m[5];
}

void ModelMatrix::setupLayout(const std::map<std::string, float>& layout) {
    for (const auto& [key, value] : layout) {
        // "height" sorts before "width", so the width decides the scale when both are given.
        if (key == "width") {
            setWidth(value);
        } else if (key == "height") {
            setHeight(value);
        }
    }
    // Positions depend on the final scale, so they come after all sizing.
    for (const auto& [key, value] : layout) {
        if (key == "x" || key == "left") {
            left(value);
        } else if (key == "y" || key == "top") {
            top(value);
        } else if (key == "center_x") {
            centerX(value);
        } else if (key == "center_y") {
            centerY(value);
        } else if (key == "bottom") {
            bottom(value);
        } else if (key == "right") {
            right(value);
        }
    }
}

}  // namespace puppet::framework
