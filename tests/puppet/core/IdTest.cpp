/*
 * Checks that a name maps to one shared object within its kind, so identifiers can be compared by
 * pointer. The registries behind this live from Puppet::init to Puppet::dispose: outside that span
 * a lookup gives null, and pointers from an earlier run must not be kept.
 */
#include <gtest/gtest.h>

#include "RuntimeFixture.h"
#include "puppet/core/id/BaseDataID.h"
#include "puppet/core/id/DrawDataID.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/id/PartsDataID.h"

namespace puppet {
namespace {

using IdTest = test::RuntimeTest;

TEST_F(IdTest, TheSameNameGivesTheSameObjectFromEverySource) {
    ParamID* a = ParamID::getID("PARAM_ANGLE_X");
    EXPECT_EQ(ParamID::getID("PARAM_ANGLE_X"), a);
    EXPECT_EQ(ParamID::getID(RtString("PARAM_ANGLE_X")), a);
    // A view into a buffer that goes on past the name.
    const char buffer[] = "PARAM_ANGLE_XYZ";
    // 13 is the length of PARAM_ANGLE_X, so the lookup must go by length and not read on to the
    // zero.
    EXPECT_EQ(ParamID::getID(RefString(buffer, 13)), a);
    EXPECT_STREQ(a->c_str(), "PARAM_ANGLE_X");
}

TEST_F(IdTest, NamesThatDifferOnlyInLengthAreDifferentIdentifiers) {
    ParamID* shorter = ParamID::getID("PARAM_A");
    ParamID* longer = ParamID::getID("PARAM_AB");
    EXPECT_NE(shorter, longer);
    // The first 7 characters of PARAM_AB are PARAM_A.
    EXPECT_EQ(ParamID::getID(RefString("PARAM_AB", 7)), shorter);
    EXPECT_NE(ParamID::getID(""), shorter);
}

TEST_F(IdTest, EachKindHasItsOwnRegistry) {
    // Held as void* because pointers to different identifier types cannot be compared directly.
    void* param = ParamID::getID("X");
    void* part = PartsDataID::getID("X");
    void* base = BaseDataID::getID("X");
    void* draw = DrawDataID::getID("X");
    EXPECT_NE(param, part);
    EXPECT_NE(part, base);
    EXPECT_NE(base, draw);
    EXPECT_EQ(BaseDataID::DST_BASE_ID(), BaseDataID::getID("DST_BASE"));
    EXPECT_EQ(BaseDataID::dstBaseId, BaseDataID::DST_BASE_ID());
    // Many names: the registry grows past its first capacity and stays consistent.
    DrawDataID* first = DrawDataID::getID("D0");
    // The first round asks for D0 again, so the loop adds 999 new names.
    for (int i = 0; i < 1000; ++i) DrawDataID::getID(("D" + std::to_string(i)).c_str());
    EXPECT_EQ(DrawDataID::getID("D0"), first);
}

// Uses plain TEST because it starts and ends the runtime itself.
TEST(IdLifetime, ARestartedRuntimeStartsWithEmptyRegistries) {
    test::LogRecorder log;
    Puppet::init(nullptr);
    ASSERT_NE(BaseDataID::DST_BASE_ID(), nullptr);
    EXPECT_NE(ParamID::getID("P"), nullptr);
    Puppet::dispose();
    // dispose() resets this cached pointer too, or it would point at a removed object.
    EXPECT_EQ(BaseDataID::dstBaseId, nullptr);
    EXPECT_EQ(ParamID::getID("P"), nullptr);  // not started: no identifier, no crash
    Puppet::init(nullptr);
    EXPECT_NE(ParamID::getID("P"), nullptr);
    Puppet::dispose();
}

}  // namespace
}  // namespace puppet
