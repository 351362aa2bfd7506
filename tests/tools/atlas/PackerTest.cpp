/*
 * Checks the rectangle packer by the rules any good result obeys, not by fixed positions. Each
 * list of sizes goes through packRects, and expectSound then compares the places and pages with
 * the sizes that were asked for. Separate tests pin the page size for a small set, the number of
 * pages under a tight limit and the refusals.
 */
#include <gtest/gtest.h>

#include <random>

#include "atlas/Packer.h"

namespace {

struct Case {
    const char* name;
    std::vector<PackSize> sizes;
};

// The fixed seed makes runs repeatable with one standard library; another may draw different sizes
// from it, which is harmless as no expectation depends on them.
std::vector<PackSize> randomSizes(unsigned seed, int n, int lo, int hi) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<PackSize> v;
    for (int i = 0; i < n; ++i) v.push_back({d(rng), d(rng)});
    return v;
}

struct Box {
    int x0, y0, x1, y1;  // x1, y1 past the end
};

// The pixels an entry takes: its rectangle and its margins.
Box slot(const PackSize& s, const PackPlace& p) {
    return {p.x - s.left, p.y - s.top, p.x + s.w + s.right, p.y + s.h + s.bottom};
}

// Every placed rectangle with its margins lies inside its page, pages are powers
// of two within the limit, and no rectangle or margin on a page shares a pixel
// with another's.
void expectSound(const std::vector<PackSize>& sizes, const PackResult& r, int maxSide) {
    // A failed ASSERT leaves only this function, so the caller goes on with its next case.
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.places.size(), sizes.size());
    for (const PackPage& p : r.pages) {
        EXPECT_LE(p.w, maxSide);
        EXPECT_LE(p.h, maxSide);
        // Clearing the lowest set bit leaves zero only for a power of two: 128 & 127 is 0, but 96
        // & 95 is 64.
        EXPECT_EQ(p.w & (p.w - 1), 0) << p.w;
        EXPECT_EQ(p.h & (p.h - 1), 0) << p.h;
    }
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PackPlace& a = r.places[i];
        // An entry without area gets no page, whichever side is zero, yet keeps its index in the
        // results.
        if (sizes[i].w == 0 || sizes[i].h == 0) {
            EXPECT_EQ(a.page, -1);
            continue;
        }
        ASSERT_GE(a.page, 0);
        ASSERT_LT(a.page, static_cast<int>(r.pages.size()));
        const PackPage& pg = r.pages[static_cast<size_t>(a.page)];
        const Box ab = slot(sizes[i], a);
        EXPECT_GE(ab.x0, 0);
        EXPECT_GE(ab.y0, 0);
        EXPECT_LE(ab.x1, pg.w) << "entry " << i;
        EXPECT_LE(ab.y1, pg.h) << "entry " << i;
        // Starting past i checks each pair once. Empty entries drop out by themselves, as their
        // page of -1 never equals a real one.
        for (size_t j = i + 1; j < sizes.size(); ++j) {
            const PackPlace& b = r.places[j];
            if (b.page != a.page) continue;
            const Box bb = slot(sizes[j], b);
            // The ends are exclusive, so boxes that merely touch count as apart.
            bool apart = ab.x1 <= bb.x0 || bb.x1 <= ab.x0 || ab.y1 <= bb.y0 || bb.y1 <= ab.y0;
            EXPECT_TRUE(apart) << "entries " << i << " and " << j << " overlap";
        }
    }
}

TEST(Packer, PlacesWithoutOverlapInsideBoundedPages) {
    // Some lists sit right at the limit: the first two full-width strips fill 1000 + 1048 = 2048
    // rows, leaving no room on that page for the third.
    const Case cases[] = {
        {"many small", randomSizes(1, 300, 4, 120)},
        {"mixed with large", randomSizes(2, 60, 10, 900)},
        {"needs several pages", randomSizes(3, 40, 600, 1100)},
        {"exactly one page", {{2048, 2048}}},
        {"full-width strips", {{2048, 1000}, {2048, 1048}, {2048, 1}}},
        {"tall and thin", {{3, 2048}, {3, 2048}, {2040, 5}, {5, 2040}}},
        {"with empty layers", {{0, 0}, {20, 10}, {0, 30}, {40, 0}, {8, 8}}},
        {"margins on some sides",
         {{100, 40, 0, 0, 8, 0},
          {30, 40, 8, 0, 0, 0},
          {50, 20, 0, 8, 0, 8},
          {2040, 10, 0, 0, 8, 0},
          {10, 2000, 4, 4, 4, 44}}},
        {"character-like",
         {{858, 814},
          {350, 565},
          {196, 240},
          {460, 707},
          {127, 551},
          {127, 551},
          {197, 446},
          {190, 162},
          {162, 170},
          {162, 170},
          {450, 490},
          {140, 150},
          {140, 150},
          {104, 128},
          {104, 128},
          {60, 60},
          {60, 60},
          {500, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSound(c.sizes, packRects(c.sizes, 2048), 2048);
    }
}

TEST(Packer, SmallSetShrinksPageAndSmallLimitOpensMorePages) {
    PackResult one = packRects({{100, 50}, {20, 20}}, 2048);
    ASSERT_TRUE(one.ok);
    ASSERT_EQ(one.pages.size(), 1u);
    // 128 and 64 are the smallest powers of two that hold 100 by 50, and the 20 by 20 entry fits
    // beside it, since 100 + 20 = 120.
    EXPECT_EQ(one.pages[0].w, 128);
    EXPECT_EQ(one.pages[0].h, 64);

    std::vector<PackSize> four(4, PackSize{64, 64});
    PackResult tight = packRects(four, 64);
    expectSound(four, tight, 64);
    // Each square fills a whole 64 by 64 page.
    EXPECT_EQ(tight.pages.size(), 4u);
}

TEST(Packer, RefusesAnEntryLargerThanAPage) {
    PackResult r = packRects({{10, 10}, {2049, 5}}, 2048);
    EXPECT_FALSE(r.ok);
    // Entries are numbered from zero, so the second one is named.
    EXPECT_NE(r.error.find("entry 1"), std::string::npos) << r.error;
    // The margins count: the rectangle alone would fit.
    r = packRects({{10, 10}, {2040, 5, 4, 0, 5, 0}}, 2048);
    // 2040 + 4 + 5 = 2049, one pixel over the limit.
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("entry 1"), std::string::npos) << r.error;
    // A negative margin and a page limit of zero are refused as well.
    EXPECT_FALSE(packRects({{5, 5, -1}}, 64).ok);
    EXPECT_FALSE(packRects({{5, 5}}, 0).ok);
}

}  // namespace
