/*
 * Checks the order in which the data folder is chosen, the settings path built from it, and the
 * creation of nested folders. Each row of the table sets three environment variables through
 * ScopedEnv, so the machine's own values neither affect the result nor stay changed. The folder
 * case works on real files inside a TempDir.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/storage/DataDir.h"
#include "support/TempDir.h"

namespace {

using kiraru::test::TempDir;

class ScopedEnv {
  public:
    // An empty optional removes the variable, while an empty string sets it to nothing; the table
    // needs both. The old value is copied first, since setenv may invalidate the pointer from
    // getenv.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard, as a literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataDir, OverrideThenEnvironmentThenXdgThenHome) {
    struct Case {
        const char* override;
        std::optional<std::string> kiraruDataDir, xdg, home;
        std::string expected;
    };
    // Going down the rows, sources drop out one by one. Empty counts as not given, and a relative
    // XDG path is passed over for HOME.
    const Case cases[] = {
        {"/opt/d", "/env/d", "/xdg", "/home/u", "/opt/d"},
        {"", "/env/d", "/xdg", "/home/u", "/env/d"},
        {"", "", "/xdg", "/home/u", "/xdg/kiraru"},
        {"", std::nullopt, "/xdg", "/home/u", "/xdg/kiraru"},
        {"", std::nullopt, "relative/xdg", "/home/u", "/home/u/.local/share/kiraru"},
        {"", std::nullopt, "", "/home/u", "/home/u/.local/share/kiraru"},
        {"", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/kiraru"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv a("KIRARU_DATA_DIR", c.kiraruDataDir), b("XDG_DATA_HOME", c.xdg),
            h("HOME", c.home);
        EXPECT_EQ(stage::resolveDataDir(c.override), c.expected);
    }
    EXPECT_EQ(stage::settingsPath("/d/"), "/d/settings.db");
    EXPECT_EQ(stage::settingsPath("rel"), "rel/settings.db");
}

TEST(DataDir, MakeDirectoriesCreatesNestedPrivateFolders) {
    TempDir dir;
    const std::string nested = dir.file("a/b/c");
    EXPECT_TRUE(stage::makeDirectories(nested));
    EXPECT_TRUE(stage::makeDirectories(nested));  // already there
    // Only the owner may have access, mode 0700, whereas a usual umask would leave 0755.
    EXPECT_EQ(std::filesystem::status(nested).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    std::ofstream(dir.file("file")) << "x";
    EXPECT_FALSE(stage::makeDirectories(dir.file("file")));
    EXPECT_FALSE(stage::makeDirectories(dir.file("file/sub")));
}

}  // namespace
