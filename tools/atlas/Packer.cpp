/*
 * Places rectangles on pages by keeping, for each page, a skyline: the outline of what is already
 * occupied, as a row of flat segments. packRects adds the margins to each size, sorts the
 * resulting slots and offers each one to the open pages in turn, starting a new page when none has
 * room. tryPlace asks fitAt for the resting height at each segment, and place then raises the
 * skyline there. Results go back under the index of the input, whatever the packing order.
 */
#include "Packer.h"

#include <algorithm>
#include <numeric>

namespace {

// A flat stretch from x to x + w whose first free row is y. The segments of a page are ordered by
// x and cover its full width without gaps, which fitAt and place both rely on.
struct Segment {
    int x, y, w;
};

struct Page {
    std::vector<Segment> skyline;
    int usedW = 0;
    int usedH = 0;
};

// Lowest y at which a w-wide rect can sit starting at segment i; -1 when it
// runs past the right edge.
int fitAt(const std::vector<Segment>& sky, size_t i, int w, int side) {
    int x = sky[i].x;
    if (x + w > side) return -1;
    int y = 0;
    int left = w;
    for (size_t k = i; left > 0; ++k) {
        if (k >= sky.size()) return -1;
        // The rectangle rests on the highest segment it spans. With segments 0..30 at y 10 and
        // 30..100 at y 4, a width of 50 sits at y 10 from the first and at y 4 from the second.
        y = std::max(y, sky[k].y);
        left -= sky[k].w;
    }
    return y;
}

// Expects an index and width that fitAt accepted. top is the row just past the new rectangle; free
// space enclosed below it is given up, since the skyline keeps one height per column.
void place(std::vector<Segment>& sky, size_t i, int w, int top) {
    int x = sky[i].x;
    Segment added{x, top, w};
    // Drop or shorten the segments the new one covers.
    size_t k = i;
    int end = x + w;
    while (k < sky.size() && sky[k].x < end) {
        int segEnd = sky[k].x + sky[k].w;
        if (segEnd <= end) {
            // Erasing moves the next segment into slot k, so k must not advance.
            sky.erase(sky.begin() + static_cast<long>(k));
        } else {
            sky[k].w = segEnd - end;
            sky[k].x = end;
            break;
        }
    }
    sky.insert(sky.begin() + static_cast<long>(i), added);
    // Merge neighbours of equal height so the skyline stays short.
    for (size_t m = 0; m + 1 < sky.size();) {
        if (sky[m].y == sky[m + 1].y) {
            // m stays put after a merge, so the widened segment is compared with its next
            // neighbour too.
            sky[m].w += sky[m + 1].w;
            sky.erase(sky.begin() + static_cast<long>(m) + 1);
        } else {
            ++m;
        }
    }
}

bool tryPlace(Page& page, int w, int h, int side, PackPlace& out) {
    int bestTop = -1, bestX = 0;
    size_t bestI = 0;
    for (size_t i = 0; i < page.skyline.size(); ++i) {
        int y = fitAt(page.skyline, i, w, side);
        if (y < 0 || y + h > side) continue;
        // Compares the far edge y + h, not y, and prefers the smaller x on a tie.
        if (bestTop < 0 || y + h < bestTop || (y + h == bestTop && page.skyline[i].x < bestX)) {
            bestTop = y + h;
            bestX = page.skyline[i].x;
            bestI = i;
        }
    }
    if (bestTop < 0) return false;
    out.x = bestX;
    out.y = bestTop - h;
    place(page.skyline, bestI, w, bestTop);
    page.usedW = std::max(page.usedW, bestX + w);
    page.usedH = std::max(page.usedH, bestTop);
    return true;
}

int pow2AtLeast(int v) {
    // Doubles from 1, so 300 gives 512, 512 stays 512 and 0 gives 1.
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

}  // namespace

PackResult packRects(const std::vector<PackSize>& sizes, int maxSide) {
    PackResult r;
    r.places.resize(sizes.size());
    if (maxSide <= 0) {
        r.error = "page size must be positive";
        return r;
    }
    // Each entry takes a slot of its rectangle plus its margins.
    std::vector<PackSize> slots(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PackSize& s = sizes[i];
        if (s.left < 0 || s.top < 0 || s.right < 0 || s.bottom < 0) {
            r.error = "entry " + std::to_string(i) + " has a negative margin";
            return r;
        }
        slots[i] = PackSize{s.w + s.left + s.right, s.h + s.top + s.bottom};
        if (slots[i].w > maxSide || slots[i].h > maxSide) {
            r.error = "entry " + std::to_string(i) + " (" + std::to_string(slots[i].w) + "x" +
                      std::to_string(slots[i].h) + " with its margins) is larger than a " +
                      std::to_string(maxSide) + "x" + std::to_string(maxSide) + " page";
            return r;
        }
    }
    // Tall first, then wide: the skyline stays flat and pages fill densely.
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps equal slots in input order, so the same input gives the same layout.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (slots[a].h != slots[b].h) return slots[a].h > slots[b].h;
        return slots[a].w > slots[b].w;
    });
    std::vector<Page> pages;
    for (size_t idx : order) {
        // Skipped entries keep the default place with page -1.
        if (sizes[idx].w <= 0 || sizes[idx].h <= 0) continue;
        const PackSize& s = slots[idx];
        PackPlace p;
        bool placed = false;
        for (size_t pi = 0; pi < pages.size() && !placed; ++pi) {
            if (tryPlace(pages[pi], s.w, s.h, maxSide, p)) {
                p.page = static_cast<int>(pi);
                placed = true;
            }
        }
        if (!placed) {
            pages.push_back(Page{{Segment{0, 0, maxSide}}, 0, 0});
            tryPlace(pages.back(), s.w, s.h, maxSide, p);  // always fits an empty page
            p.page = static_cast<int>(pages.size() - 1);
        }
        // The slot starts at the margin, the reported place at the rectangle: with margins of 4, a
        // slot at 0,0 reports 4,4.
        p.x += sizes[idx].left;
        p.y += sizes[idx].top;
        r.places[idx] = p;
    }
    for (const Page& pg : pages)
        r.pages.push_back(PackPage{pow2AtLeast(pg.usedW), pow2AtLeast(pg.usedH)});
    r.ok = true;
    return r;
}
