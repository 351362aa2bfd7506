/*
 * Checks independent helpers for time, text, angles and files. The user clock is state of the
 * whole process, so its test resets it before and after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "RuntimeFixture.h"
#include "puppet/core/util/UtFile.h"
#include "puppet/core/util/UtMath.h"
#include "puppet/core/util/UtString.h"
#include "puppet/core/util/UtSystem.h"

namespace puppet {
namespace {

using UtilTest = test::RuntimeTest;

TEST(UserClock, FollowsTheWallClockUntilSetAndAfterReset) {
    UtSystem::resetUserTimeMSec();
    // The wall clock is read first, so the user time can only be equal or later; the limit of one
    // second allows for a slow machine.
    long long wall = UtSystem::getTimeMSec();
    long long user = UtSystem::getUserTimeMSec();
    EXPECT_GE(user, wall);
    EXPECT_LT(user - wall, 1000);
    UtSystem::setUserTimeMSec(42);
    EXPECT_EQ(UtSystem::getUserTimeMSec(), 42);
    EXPECT_EQ(UtSystem::getUserTimeMSec(), 42);  // frozen until updated
    long long updated = UtSystem::updateUserTimeMSec();
    EXPECT_EQ(UtSystem::getUserTimeMSec(), updated);
    EXPECT_NE(updated, 42);
    UtSystem::resetUserTimeMSec();
    EXPECT_GE(UtSystem::getUserTimeMSec(), updated);
    // Wall clock: milliseconds within the last million seconds.
    EXPECT_LT(UtSystem::getTimeMSec(), 1000000LL * 1000);
}

TEST_F(UtilTest, ToStringFormatsPastTheFirstBuffer) {
    EXPECT_STREQ(UtString::toString("%d-%s", 7, "x").c_str(), "7-x");
    std::string big(1000, 'q');
    RtString s = UtString::toString("<%s>", big.c_str());
    // 1000 letters and two brackets: a result cut at the size of a first buffer would be shorter.
    EXPECT_EQ(s.length(), 1002);
    EXPECT_TRUE(UtString::startsWith("VISIBLE:PART", "VISIBLE:"));
    EXPECT_FALSE(UtString::startsWith("VIS", "VISIBLE:"));
}

// The end is the index of the first character not read, so -1.5, stops at 4. Exponents are not
// understood: 1e3 gives 1 and stops at the e. A text with nothing to read, such as x, gives -1.
TEST_F(UtilTest, StrToFloatReadsPlainDecimals) {
    const struct {
        const char* text;
        float value;
        int end;
    } cases[] = {
        {"12", 12, 2},   {"-1.5,", -1.5f, 4}, {"0.25x", 0.25f, 4}, {"1e3", 1, 1},
        {"-", -0.0f, 1}, {".", 0, 1},         {"x", 0, -1},
    };
    for (auto c : cases) {
        int end = 0;
        float v = UtString::strToFloat(c.text, static_cast<int>(std::strlen(c.text)), 0, &end);
        // This comparison treats -0 and 0 as equal, so the sign of a lone minus is not checked.
        EXPECT_FLOAT_EQ(v, c.value) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

TEST_F(UtilTest, AngleDifferenceStaysWithinPi) {
    const float pi = UtMath::PI_F;
    // The plain difference is 2 pi - 0.2; taking off a full turn leaves -0.2, the short way round.
    EXPECT_NEAR(UtMath::getAngleDiff(pi - 0.1f, -pi + 0.1f), -0.2f, 1e-5);
    EXPECT_NEAR(UtMath::getAngleDiff(0.5f, 0.2f), 0.3f, 1e-6);
    float up[] = {0, 1}, right[] = {1, 0};
    // The sign depends on the order of the arguments: swapping the two vectors turns pi / 2 into
    // -pi / 2.
    EXPECT_NEAR(UtMath::getAngleNotAbs(up, right), pi / 2, 1e-6);
    EXPECT_NEAR(UtMath::getAngleNotAbs(right, up), -pi / 2, 1e-6);
    EXPECT_NEAR(UtMath::DEG_TO_RAD_F * 180, pi, 1e-6);
}

TEST_F(UtilTest, LoadFileReadsWholeFilesOnly) {
    std::string path = std::string(KIRARU_BINARY_DIR) + "/puppet_util_test.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The zero byte in the middle shows that the size comes from the file and not from a search
    // for the end of a string.
    std::fwrite("ab\0cd", 1, 5, f);
    std::fclose(f);
    int size = -1;
    char* data = UtFile::loadFile(path.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(data, "ab\0cd", 5), 0);
    UtFile::releaseLoadBuffer(data);
    std::remove(path.c_str());
    EXPECT_EQ(UtFile::loadFile(path.c_str(), &size), nullptr);
    // On Linux a folder can be opened for reading and fails only when it is read, so a successful
    // open is not enough.
    EXPECT_EQ(UtFile::loadFile(KIRARU_BINARY_DIR, &size), nullptr);  // a folder
}

}  // namespace
}  // namespace puppet
