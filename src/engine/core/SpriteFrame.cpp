/*
 * Cuts a sheet into equal frames that share its texture; a null sheet or a size of zero or less
 * gives an empty list.
 */
#include "engine/core/SpriteFrame.h"

namespace stage {

std::vector<SpriteFrame> SpriteFrame::cutSheet(const std::shared_ptr<Texture2D>& sheet, float w,
                                               float h, int count, const std::string& imagePath) {
    std::vector<SpriteFrame> frames;
    if (!sheet || w <= 0 || h <= 0) return frames;
    // A sheet of 100 x 64 with 32 x 32 frames has 3 columns and 2 rows, so frame 4 starts at (32,
    // 32).
    const int columns = static_cast<int>(static_cast<float>(sheet->getPixelsWide()) / w);
    const int rows = static_cast<int>(static_cast<float>(sheet->getPixelsHigh()) / h);
    for (int i = 0; i < count && columns > 0 && i < columns * rows; ++i) {
        frames.push_back(
            {sheet,
             {static_cast<float>(i % columns) * w, static_cast<float>(i / columns) * h, w, h},
             imagePath});
    }
    return frames;
}

}  // namespace stage
