/*
 * Checks how command-line words are split into positional values, options and flags, and how text
 * becomes numbers and booleans, with bad input reported and not guessed at.
 */
#include <gtest/gtest.h>

#include "Args.h"

namespace {

TEST(Args, OptionsAnywhereValuesAndErrors) {
    std::string error;
    // "-5" takes no option's place: it stays a positional value, so negative numbers need no "--"
    // before them.
    auto p = ctl::parseArgs({"KEY", "--type", "int", "-5", "--default=7", "--verbose"},
                            {"type", "default"}, {"verbose"}, &error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->positional, (std::vector<std::string>{"KEY", "-5"}));
    EXPECT_EQ(p->option("type"), "int");
    EXPECT_EQ(p->option("default"), "7");
    EXPECT_TRUE(p->hasFlag("verbose"));
    EXPECT_FALSE(p->has("other"));

    // "--" ends the options so a value may look like one.
    p = ctl::parseArgs({"--", "--type"}, {"type"}, {}, &error);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->positional, (std::vector<std::string>{"--type"}));

    // In order: an option without its value, an unknown option, and a value given to a flag.
    const std::vector<std::vector<std::string>> bad = {
        {"--type"}, {"--unknown", "x"}, {"--verbose=1"}};
    for (const auto& args : bad) {
        error.clear();
        EXPECT_FALSE(ctl::parseArgs(args, {"type"}, {"verbose"}, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(Args, NumbersAreWholeStrings) {
    EXPECT_EQ(ctl::parseInt32("42"), 42);
    EXPECT_EQ(ctl::parseInt32("+7"), 7);
    // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
    EXPECT_EQ(ctl::parseInt32("-2147483648"), -2147483647 - 1);
    // 2147483648 is one past the largest 32-bit value and must be refused, not wrapped.
    for (const char* bad : {"", "4x", " 4", "2147483648", "0x10", "1.5", "+", "-"}) {
        EXPECT_FALSE(ctl::parseInt32(bad).has_value()) << bad;
    }
    EXPECT_EQ(ctl::parseInt64("1766390400"), 1766390400);
    EXPECT_EQ(ctl::parseBool("true"), true);
    EXPECT_EQ(ctl::parseBool("0"), false);
    EXPECT_FALSE(ctl::parseBool("yes").has_value());
}

}  // namespace
