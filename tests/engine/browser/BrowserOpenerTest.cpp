#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/browser/BrowserOpener.h"

namespace fs = std::filesystem;

namespace {

// A stand-in opener that records the arguments it was started with, one a line.
struct RecordingOpener {
    fs::path dir;
    fs::path script;
    fs::path record;

    RecordingOpener() {
        dir = fs::temp_directory_path() /
              ("kiraru-browser-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        script = dir / "opener.sh";
        record = dir / "argv.txt";
        std::ofstream out(script);
        out << "#!/bin/sh\n"
               "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '"
            << record.string() << ".tmp'\nmv '" << record.string() << ".tmp' '" << record.string()
            << "'\n";
        out.close();
        fs::permissions(script, fs::perms::owner_all);
    }
    ~RecordingOpener() { fs::remove_all(dir); }

    std::vector<std::string> waitForArgs() const {
        for (int i = 0; i < 500 && !fs::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

}  // namespace

TEST(BrowserOpener, AcceptsOnlyHttpAndHttpsWithAHost) {
    struct Case {
        const char* address;
        bool openable;
    } cases[] = {
        {"https://example.com/legal", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/Privacy?x=1", true},
        {"https://example.com/?q=a;b&c=$(id)|`id`'\"", true},
        {"", false},
        {"example.com", false},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"mailto:someone@example.com", false},
        {" https://example.com", false},
        {"-https://example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n--help", false},
        {"httpsx://example.com", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stage::BrowserOpener::isOpenableAddress(c.address), c.openable) << c.address;
    }
}

TEST(BrowserOpener, RefusedAddressIsLoggedAndNothingStarts) {
    RecordingOpener opener;
    std::vector<std::string> logs;
    stage::BrowserOpener browser(opener.script.string(),
                                 [&](const std::string& line) { logs.push_back(line); });
    EXPECT_EQ(browser.openUrl("file:///etc/passwd"), stage::BrowserOpener::OpenResult::Refused);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("file:///etc/passwd"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(opener.record));
}

TEST(BrowserOpener, StartsTheOpenerWithTheAddressAsOneArgument) {
    RecordingOpener opener;
    std::vector<std::string> logs;
    stage::BrowserOpener browser(opener.script.string(),
                                 [&](const std::string& line) { logs.push_back(line); });
    // Shell syntax in the address must arrive verbatim, as a single argument.
    const std::string address = "https://example.com/p?a=1&b=$(touch${IFS}pwned);`id`|x'\"";
    ASSERT_EQ(browser.argumentsFor(address),
              (std::vector<std::string>{opener.script.string(), address}));
    EXPECT_EQ(browser.openUrl(address), stage::BrowserOpener::OpenResult::Started);
    std::vector<std::string> args = opener.waitForArgs();
    EXPECT_EQ(args, (std::vector<std::string>{opener.script.string(), address}));
    EXPECT_TRUE(logs.empty());
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(BrowserOpener, MissingOpenerIsReported) {
    std::vector<std::string> logs;
    stage::BrowserOpener browser("/nonexistent/kiraru-opener",
                                 [&](const std::string& line) { logs.push_back(line); });
    EXPECT_EQ(browser.openUrl("https://example.com"),
              stage::BrowserOpener::OpenResult::SpawnFailed);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("/nonexistent/kiraru-opener"), std::string::npos);
}
