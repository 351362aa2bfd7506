#pragma once
// A rectangle of a texture (in texture pixels, origin top-left), such as one
// picture cut from a sprite sheet.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"

namespace stage {

struct SpriteFrame {
    std::shared_ptr<Texture2D> texture;
    Rect rect;
    std::string imagePath;  // the sheet's key in the texture cache, if any

    bool valid() const { return texture != nullptr; }

    // Cuts `count` frames of size w x h from a sheet, row by row from the
    // top left. Frames beyond the sheet are not made.
    static std::vector<SpriteFrame> cutSheet(const std::shared_ptr<Texture2D>& sheet, float w,
                                             float h, int count, const std::string& imagePath = {});
};

}  // namespace stage
