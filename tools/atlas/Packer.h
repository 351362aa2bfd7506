#pragma once
// Rectangle packing into square-bounded texture pages (skyline, bottom-left).
// Cost: O(n * s) per rectangle, s = skyline segments of a page; fine for the
// few dozen layers a character has.
#include <string>
#include <vector>

struct PackSize {
    int w = 0;
    int h = 0;
    // Pixels kept free of other entries around the rectangle, inside its page. The caller
    // fills them (or leaves them transparent); no other entry or its margin is put there.
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct PackPlace {
    int page = -1;  // index into PackResult::pages
    int x = 0;      // of the rectangle itself; its margins lie around it
    int y = 0;
};

struct PackPage {
    int w = 0;  // power of two, just large enough for what was placed
    int h = 0;
};

struct PackResult {
    bool ok = false;
    std::string error;              // set when ok is false
    std::vector<PackPlace> places;  // one per input size, same order
    std::vector<PackPage> pages;
};

// Packs every size into pages of at most maxSide x maxSide. Zero-sized entries
// get page -1. Fails (naming the entry) when one with its margins is larger than a page.
PackResult packRects(const std::vector<PackSize>& sizes, int maxSide);
