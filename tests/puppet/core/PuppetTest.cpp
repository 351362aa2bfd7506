/*
 * Checks the counter that pairs Puppet::init with Puppet::dispose, and the stored error code. The
 * tests do without the runtime fixture because they drive the counter themselves. It belongs to
 * the whole process, so each test must start and end at zero or later ones would find their init
 * skipped.
 */
#include <gtest/gtest.h>

#include "RuntimeFixture.h"
#include "puppet/core/json/Value.h"
#include "puppet/core/memory/UtMemory.h"

namespace puppet {
namespace {

TEST(PuppetLifecycle, NestedInitAndDisposeOnlyCountUntilTheLastDispose) {
    test::LogRecorder log;
    ASSERT_EQ(Puppet::getInitCount(), 0);
    Puppet::init(nullptr);
    EXPECT_TRUE(UtMemory::isInitialized());
    EXPECT_NE(Value::NULL_VALUE, nullptr);
    Puppet::init(nullptr);
    EXPECT_TRUE(log.contains("Puppet::init() skipped , already initialized."));
    EXPECT_EQ(Puppet::getInitCount(), 2);

    Puppet::dispose();
    EXPECT_TRUE(log.contains("Puppet::dispose() skipped , init count:1."));
    EXPECT_TRUE(UtMemory::isInitialized());  // nothing released yet

    Puppet::dispose();
    EXPECT_EQ(Puppet::getInitCount(), 0);
    EXPECT_FALSE(UtMemory::isInitialized());
    // The shared values live only as long as the runtime, so a pointer to one must not be kept
    // past the last dispose.
    EXPECT_EQ(Value::NULL_VALUE, nullptr);
    EXPECT_EQ(Boolean::TRUE_VALUE, nullptr);

    // One dispose too many only logs; the next init is then skipped as out of balance.
    Puppet::dispose();
    EXPECT_TRUE(log.contains("Puppet::dispose() skipped , already disposed."));
    Puppet::init(nullptr);
    EXPECT_TRUE(log.contains("Puppet::init() skipped , wrong init count."));
    // The surplus dispose uses up this init, which leaves the runtime stopped and the count at 0.
    EXPECT_FALSE(UtMemory::isInitialized());
    EXPECT_EQ(Puppet::getInitCount(), 0);

    // Balanced again: a normal start and stop.
    Puppet::init(nullptr);
    EXPECT_TRUE(UtMemory::isInitialized());
    Puppet::dispose();
    EXPECT_FALSE(UtMemory::isInitialized());
    // An earlier test in the same process may already have printed the line, so none at all is
    // fine too.
    EXPECT_LE(log.count("Puppet version 1.0.0 for Linux ES2"), 1);  // only the first start
}

TEST(PuppetLifecycle, GetErrorReturnsTheCodeOnceThenZero) {
    // Reading the code clears it, so a caller who needs it twice has to keep it.
    Puppet::setError(Puppet::ERROR_LOAD_FILE);
    EXPECT_EQ(Puppet::getError(), 1001u);
    EXPECT_EQ(Puppet::getError(), 0u);
    Puppet::setError(2001);
    EXPECT_EQ(Puppet::getError(), 2001u);
    EXPECT_EQ(Puppet::getVersionNo(), 100000000u);
    EXPECT_STREQ(Puppet::getVersionStr(), "1.0.0");
    EXPECT_EQ(Puppet::getClippingMaskBufferSize(), 256);
}

}  // namespace
}  // namespace puppet
