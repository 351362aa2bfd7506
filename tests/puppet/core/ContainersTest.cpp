/*
 * Checks the runtime's own containers and value types: how the vector grows and is edited, how the
 * map keeps its order, how strings hash, compare and own their bytes, and how rectangles and
 * matrices calculate. Each test builds its own objects, so none depends on another having run.
 * Vectors are given a memory parameter when they are built; one made without it is reported in the
 * log, which a test reads back through the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RuntimeFixture.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/type/RtMap.h"
#include "puppet/core/type/RtMatrix44.h"
#include "puppet/core/type/RtRect.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {
namespace {

using ContainersTest = test::RuntimeTest;

TEST_F(ContainersTest, VectorGrowsToTenThenDoubles) {
    RtVector<int> v(UtMemory::tmpMemoryParam);
    EXPECT_EQ(v.capacity(), 0);
    const struct {
        int pushes, capacity;
    } steps[] = {{1, 10}, {10, 10}, {11, 20}, {21, 40}, {41, 80}};
    int pushed = 0;
    for (auto step : steps) {
        while (pushed < step.pushes) v.push_back(pushed++);
        EXPECT_EQ(v.capacity(), step.capacity) << step.pushes;
    }
    for (int i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], i);  // copied across every growth
}

TEST_F(ContainersTest, VectorEditsKeepOrderAndOwnedElementsSurviveGrowth) {
    // The last argument is the starting size.
    RtVector<int> v(UtMemory::tmpMemoryParam, 4, 3);
    EXPECT_EQ(v.size(), 3);
    EXPECT_EQ(v[0] + v[1] + v[2], 0);  // zero-filled
    // Added elements take the given value: 0 0 0 becomes 0 0 0 7 7.
    v.updateSize(5, 7);
    v.insert(0, 1);
    // An index equal to the size appends. The list is now 1 0 0 0 7 7 9, and erasing index 1
    // leaves the six values expected below.
    v.insert(6, 9);
    v.erase(1);
    int expected[] = {1, 0, 0, 7, 7, 9};
    ASSERT_EQ(v.size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], expected[i]);
    v.insert(-1, 5);  // out of range: ignored
    // Six elements end at index 5, so this is out of range too and changes nothing.
    v.erase(6);
    EXPECT_EQ(v.size(), 6);
    // Count first, then value: the old content gives way to two threes.
    v.assign(2, 3);
    EXPECT_EQ(v.size(), 2);
    EXPECT_EQ(v[1], 3);

    RtVector<RtString> names(UtMemory::tmpMemoryParam);
    // Passing 10 and then 20 elements moves the strings to new storage, and each must still have
    // its own text.
    for (int i = 0; i < 25; ++i) names.push_back(RtString(std::to_string(i).c_str()));
    names.push_back(names[0]);  // an element of the vector itself, while it grows
    EXPECT_STREQ(names[24].c_str(), "24");
    EXPECT_STREQ(names[25].c_str(), "0");
}

TEST_F(ContainersTest, VectorWithoutMemoryIsFlagged) {
    RtVector<int> v;
    EXPECT_TRUE(log.contains("BREAK POINT@RtVector"));
}

TEST_F(ContainersTest, MapKeepsInsertionOrderAndAppendsMissingKeysWithZero) {
    RtMap<RtString, int> m(UtMemory::tmpMemoryParam);
    m[RtString("b")] = 2;
    m[RtString("a")] = 1;
    // Writing to a key that exists changes its value in place, so "b" stays first.
    m[RtString("b")] = 3;
    // Reading through [] adds the missing key, which is why the size below is 3.
    EXPECT_EQ(m[RtString("c")], 0);
    ASSERT_EQ(m.size(), 3);
    EXPECT_STREQ(m.at(0).first.c_str(), "b");
    EXPECT_EQ(m.at(0).second, 3);
    EXPECT_STREQ(m.at(1).first.c_str(), "a");
    EXPECT_STREQ(m.at(2).first.c_str(), "c");
    // find() gives null for an unknown key, the way to look one up without adding it.
    EXPECT_EQ(m.find(RtString("zz")), nullptr);
}

// The hash runs from the last byte to the first as h = 31 * h + byte. For "ab" it starts with 98
// and ends at 31 * 98 + 97 = 3135.
TEST_F(ContainersTest, StringHashTakesTheLastByteFirst) {
    const struct {
        const char* text;
        int length;
        int hash;
    } cases[] = {
        {"", 0, 0},
        {"a", 1, 97},
        {"ab", 2, 31 * 98 + 97},
        {"\xff", 1, 255},  // bytes count unsigned
        {"abc", 3, static_cast<int>(31u * (31u * 99 + 98) + 97)},
    };
    for (auto c : cases) {
        EXPECT_EQ(RtString(c.text, c.length).getHashcode(), c.hash) << c.text;
    }
    // Unsigned 32-bit wrap-around.
    RtString longer("the quick brown fox jumps over the lazy dog");
    uint32_t h = 0;
    // The sum is unsigned because overflow of a signed int is undefined, while uint32_t wraps.
    for (int i = longer.length() - 1; i >= 0; --i) h = 31u * h + uint8_t(longer.c_str()[i]);
    EXPECT_EQ(longer.getHashcode(), static_cast<int>(h));
    RtString cleared("x");
    cleared.clear();
    // A cleared string hashes to -1, unlike one built empty, which gives 0.
    EXPECT_EQ(cleared.getHashcode(), -1);
    EXPECT_EQ(cleared.length(), 0);
}

TEST_F(ContainersTest, StringComparesByContentAndOrdersLikeStrcmp) {
    EXPECT_EQ(RtString("abc"), RtString("abc"));
    EXPECT_NE(RtString("abc"), RtString("ab"));
    // The length of 4 takes in the byte after the zero, the only one that differs.
    EXPECT_NE(RtString("ab\0c", 4), RtString("ab\0d", 4));  // bytes after a zero count
    EXPECT_TRUE(RtString("abc") < RtString("abd"));
    EXPECT_TRUE(RtString("b") > RtString("abc"));
    EXPECT_FALSE(RtString("a") < RtString("a"));

    // Copies own their bytes; adopted buffers are taken over, not copied.
    char* buffer = static_cast<char*>(UtMemory::malloc_exe(nullptr, 4));
    std::memcpy(buffer, "xyz", 4);
    // The string owns the buffer from here on, so the test must not free it.
    RtString adopted(buffer, 3, RtString::ADOPT);
    EXPECT_EQ(adopted.c_str(), buffer);
    RtString copy(adopted);
    EXPECT_NE(copy.c_str(), buffer);
    EXPECT_EQ(copy, adopted);
    RtString moved(std::move(adopted));
    EXPECT_EQ(moved.c_str(), buffer);
    // A string that was moved from reads as empty, not as a null pointer.
    EXPECT_STREQ(adopted.c_str(), "");
    copy = moved;
    EXPECT_STREQ(copy.c_str(), "xyz");
}

TEST_F(ContainersTest, RectExpandsOnEverySide) {
    // Both sides move out, so the size grows by twice the amount: x is 10 - 2 = 8 and the width 30
    // + 2 * 2 = 34.
    RtRectF r(10, 20, 30, 40);
    r.expand(2, 3);
    EXPECT_FLOAT_EQ(r.x, 8);
    EXPECT_FLOAT_EQ(r.y, 17);
    EXPECT_FLOAT_EQ(r.width, 34);
    EXPECT_FLOAT_EQ(r.height, 46);
}

TEST_F(ContainersTest, MatrixOperationsMultiplyOnTheRight) {
    RtMatrix44 m;
    m.translate(10, 20, 0);
    m.scale(2, 3, 1);  // scale first, then translate, when applied to a point
    // Columns are stored one after another, so the translation is in elements 12 and 13. The point
    // (1, 1) goes to 1 * 2 + 10 = 12 and 1 * 3 + 20 = 23.
    const float* a = m.getArray();
    float x = 1, y = 1;
    EXPECT_FLOAT_EQ(a[0] * x + a[4] * y + a[12], 12);
    EXPECT_FLOAT_EQ(a[1] * x + a[5] * y + a[13], 23);

    // In-place products and the affine shortcut agree with the full product.
    RtMatrix44 r;
    r.rotateZ(0.5f);
    r.translate(3, 4, 5);
    float full[16], affine[16];
    RtMatrix44::mult(m.getArray(), r.getArray(), full, false);
    // The shortcut is valid here because both matrices are made only of moves, scales and turns,
    // so their bottom row is 0 0 0 1.
    RtMatrix44::mult(m.getArray(), r.getArray(), affine, true);
    float inPlace[16];
    m.getCopyMatrix(inPlace);
    // The result overwrites the left operand, so this fails if the product reads an element after
    // replacing it.
    RtMatrix44::mult(inPlace, r.getArray(), inPlace, false);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(full[i], affine[i], 1e-5) << i;
        EXPECT_FLOAT_EQ(full[i], inPlace[i]) << i;
    }
}

}  // namespace
}  // namespace puppet
