#include <gtest/gtest.h>

#include <random>

#include "atlas/Packer.h"

namespace {

struct Case {
    const char* name;
    std::vector<PackSize> sizes;
};

std::vector<PackSize> randomSizes(unsigned seed, int n, int lo, int hi) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<PackSize> v;
    for (int i = 0; i < n; ++i) v.push_back({d(rng), d(rng)});
    return v;
}

// Every placed rectangle lies inside its page, pages are powers of two within
// the limit, and no two rectangles on a page share a pixel.
void expectSound(const std::vector<PackSize>& sizes, const PackResult& r, int maxSide) {
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.places.size(), sizes.size());
    for (const PackPage& p : r.pages) {
        EXPECT_LE(p.w, maxSide);
        EXPECT_LE(p.h, maxSide);
        EXPECT_EQ(p.w & (p.w - 1), 0) << p.w;
        EXPECT_EQ(p.h & (p.h - 1), 0) << p.h;
    }
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PackPlace& a = r.places[i];
        if (sizes[i].w == 0 || sizes[i].h == 0) {
            EXPECT_EQ(a.page, -1);
            continue;
        }
        ASSERT_GE(a.page, 0);
        ASSERT_LT(a.page, static_cast<int>(r.pages.size()));
        const PackPage& pg = r.pages[static_cast<size_t>(a.page)];
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + sizes[i].w, pg.w) << "entry " << i;
        EXPECT_LE(a.y + sizes[i].h, pg.h) << "entry " << i;
        for (size_t j = i + 1; j < sizes.size(); ++j) {
            const PackPlace& b = r.places[j];
            if (b.page != a.page) continue;
            bool apart = a.x + sizes[i].w <= b.x || b.x + sizes[j].w <= a.x ||
                         a.y + sizes[i].h <= b.y || b.y + sizes[j].h <= a.y;
            EXPECT_TRUE(apart) << "entries " << i << " and " << j << " overlap";
        }
    }
}

TEST(Packer, PlacesWithoutOverlapInsideBoundedPages) {
    const Case cases[] = {
        {"many small", randomSizes(1, 300, 4, 120)},
        {"mixed with large", randomSizes(2, 60, 10, 900)},
        {"needs several pages", randomSizes(3, 40, 600, 1100)},
        {"exactly one page", {{2048, 2048}}},
        {"full-width strips", {{2048, 1000}, {2048, 1048}, {2048, 1}}},
        {"tall and thin", {{3, 2048}, {3, 2048}, {2040, 5}, {5, 2040}}},
        {"with empty layers", {{0, 0}, {20, 10}, {0, 30}, {40, 0}, {8, 8}}},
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
    EXPECT_EQ(one.pages[0].w, 128);
    EXPECT_EQ(one.pages[0].h, 64);

    std::vector<PackSize> four(4, PackSize{64, 64});
    PackResult tight = packRects(four, 64);
    expectSound(four, tight, 64);
    EXPECT_EQ(tight.pages.size(), 4u);
}

TEST(Packer, RefusesAnEntryLargerThanAPage) {
    PackResult r = packRects({{10, 10}, {2049, 5}}, 2048);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("entry 1"), std::string::npos) << r.error;
    EXPECT_FALSE(packRects({{5, 5}}, 0).ok);
}

}  // namespace
