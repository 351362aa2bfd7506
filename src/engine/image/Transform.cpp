// Turning a picture upright by its EXIF orientation, and shrinking it to a size limit.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/image/Image.h"

namespace stage::image {

// Orientation 1, values outside 2 to 8 and empty pictures come back unchanged. Values 5 to 8
// include a quarter turn, so width and height trade places.
Image applyOrientation(Image img, int orientation) {
    if (orientation < 2 || orientation > 8 || img.empty()) return img;
    const int w = img.width, h = img.height;
    const bool swaps = orientation >= 5;
    Image out;
    out.width = swaps ? h : w;
    out.height = swaps ? w : h;
    out.pixels.resize(img.pixels.size());
    // For every pixel of the upright picture, where it is stored (EXIF's table of which
    // stored row and column become the top row and left column).
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Take 6 with a stored 4 x 3 picture: the result is 3 x 4, and its top right pixel (2,
            // 0) reads sx = 0, sy = 3 - 1 - 2 = 0, the stored top left. That is a quarter turn
            // clockwise.
            int sx = x, sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x, sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y, sy = x;
                    break;
                case 6:
                    sx = y, sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y, sy = h - 1 - x;
                    break;
                case 8:
                    sx = w - 1 - y, sy = x;
                    break;
            }
            // The source index steps by the stored width w, the target index by out.width; they
            // differ when the sides are swapped.
            const uint8_t* from = &img.pixels[(static_cast<size_t>(sy) * w + sx) * 4];
            std::copy(from, from + 4, &out.pixels[(static_cast<size_t>(y) * out.width + x) * 4]);
        }
    }
    return out;
}

// Never enlarges. The tighter side sets one factor for both: 4000 x 3000 with a limit of 1024
// gives f = 0.256 and 1024 x 768.
Image shrinkToFit(Image img, int maxSide) {
    if (maxSide <= 0 || img.empty() || (img.width <= maxSide && img.height <= maxSide)) return img;
    const double f = std::min(static_cast<double>(maxSide) / img.width,
                              static_cast<double>(maxSide) / img.height);
    // The lower bound matters for very thin pictures: 5000 x 1 with a limit of 100 would round to
    // a height of 0.
    const int ow = std::clamp(static_cast<int>(std::lround(img.width * f)), 1, maxSide);
    const int oh = std::clamp(static_cast<int>(std::lround(img.height * f)), 1, maxSide);
    const int w = img.width, h = img.height;
    Image out;
    out.width = ow;
    out.height = oh;
    out.pixels.resize(static_cast<size_t>(ow) * oh * 4);
    // Each output pixel is the average of the source box it covers (whole source pixels).
    std::vector<uint32_t> sums(static_cast<size_t>(ow) * 4);
    std::vector<int> x0(static_cast<size_t>(ow) + 1);
    // Column edges of the boxes, worked out once for all rows. With w = 5 and ow = 2 they are 0,
    // 2, 5, so the boxes take two and three columns with no gap or overlap. The 64-bit product
    // avoids overflow.
    for (int ox = 0; ox <= ow; ++ox) x0[ox] = static_cast<int>(static_cast<int64_t>(ox) * w / ow);
    for (int oy = 0; oy < oh; ++oy) {
        const int y0 = static_cast<int>(static_cast<int64_t>(oy) * h / oh);
        // At least one row per box, so the divisor n below cannot be zero.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(oy + 1) * h / oh));
        // The sums are shared by all output rows and must start again for each.
        std::fill(sums.begin(), sums.end(), 0u);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = &img.pixels[static_cast<size_t>(y) * w * 4];
            for (int ox = 0; ox < ow; ++ox) {
                uint32_t* s = &sums[static_cast<size_t>(ox) * 4];
                const int xEnd = std::max(x0[ox] + 1, x0[ox + 1]);
                for (int x = x0[ox]; x < xEnd; ++x) {
                    const uint8_t* p = row + static_cast<size_t>(x) * 4;
                    s[0] += p[0], s[1] += p[1], s[2] += p[2], s[3] += p[3];
                }
            }
        }
        uint8_t* dst = &out.pixels[static_cast<size_t>(oy) * ow * 4];
        for (int ox = 0; ox < ow; ++ox) {
            // Pixels in this box; adding n / 2 before dividing rounds to nearest, so a sum of 7
            // over 2 pixels gives 4. Premultiplied input suits this plain average, because clear
            // pixels add no colour.
            const uint32_t n = static_cast<uint32_t>(y1 - y0) *
                               static_cast<uint32_t>(std::max(x0[ox] + 1, x0[ox + 1]) - x0[ox]);
            for (int c = 0; c < 4; ++c)
                dst[ox * 4 + c] =
                    static_cast<uint8_t>((sums[static_cast<size_t>(ox) * 4 + c] + n / 2) / n);
        }
    }
    return out;
}

}  // namespace stage::image
