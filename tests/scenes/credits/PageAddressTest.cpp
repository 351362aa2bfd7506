// Where the credits' pages are looked up when the app runs: an address stays as configured,
// a relative page is found in the asset tree or the documentation folder beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/browser/BrowserOpener.h"
#include "scenes/credits/PageAddress.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(CreditsPages, ResolveAgainstTheFoldersTheAppRunsWith) {
    kiraru::test::TempDir dir;
    const fs::path assets = dir.path / "share" / "kiraru";
    const fs::path docs = dir.path / "share" / "doc" / "kiraru";
    fs::create_directories(assets / "pages");
    fs::create_directories(docs);
    std::ofstream(assets / "pages/legal.html") << "legal";
    std::ofstream(docs / "privacy.html") << "privacy";
    const std::string root = fs::canonical(dir.path).string();
    struct Case {
        std::string configured, expected;
    } cases[] = {
        {"https://example.com/legal", "https://example.com/legal"},
        {"file:///somewhere/page.html", "file:///somewhere/page.html"},
        {"pages/legal.html",
         stage::BrowserOpener::fileAddress(root + "/share/kiraru/pages/legal.html")},
        {"privacy.html",
         stage::BrowserOpener::fileAddress(root + "/share/doc/kiraru/privacy.html")},
        {"pages/missing.html", ""},
        {"pages", ""},  // a folder is no page
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(credits::resolvePageAddress(c.configured, assets.string()), c.expected)
            << c.configured;
    }
    // The opener the credits set up takes what the pages resolve to, and nothing beside them.
    stage::BrowserOpener opener("true", [](const std::string&) {});
    for (const std::string& f : credits::pageFolders(assets.string())) opener.allowLocalFolder(f);
    EXPECT_TRUE(
        opener.allowedLocalFile(credits::resolvePageAddress("privacy.html", assets.string())));
    std::ofstream(dir.path / "share" / "secret.html") << "secret";
    EXPECT_FALSE(
        opener.allowedLocalFile(credits::resolvePageAddress("../secret.html", assets.string())));
}
