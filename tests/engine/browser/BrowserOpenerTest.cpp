/*
 * Checks which addresses are passed to an external opener program and exactly how they reach it. A
 * small shell script takes the place of the opener and writes down its arguments, so a test can
 * compare them after openUrl. The tests move from the address check alone to refused, started and
 * failed openings, and end with local files. argumentsFor shows what would be started without
 * starting it, which lets many addresses be tried while no process runs.
 */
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

    // The folder name holds the process id and the test name, so tests do not share a record. A
    // folder left over from an earlier process with the same id is removed first.
    RecordingOpener() {
        dir = fs::temp_directory_path() /
              ("kiraru-browser-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        script = dir / "opener.sh";
        record = dir / "argv.txt";
        std::ofstream out(script);
        // The script writes its own path and then each argument on a line. It writes to a
        // temporary name and renames the file at the end, so a reader that finds the record finds
        // it complete.
        out << "#!/bin/sh\n"
               "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '"
            << record.string() << ".tmp'\nmv '" << record.string() << ".tmp' '" << record.string()
            << "'\n";
        // Closed before it is run: the text has to reach the disk, and Linux refuses to execute a
        // file that is still open for writing.
        out.close();
        // Adds the right to execute, which a newly written file lacks.
        fs::permissions(script, fs::perms::owner_all);
    }
    ~RecordingOpener() { fs::remove_all(dir); }

    // The opener runs as a separate process, so its record may come late. This polls for up to 500
    // times 10 ms, about 5 seconds, and then returns an empty list, which makes the comparison in
    // the test fail.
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
        {"file:///etc/passwd", false},  // no local folder is allowed here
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
    // Gives a wrongly started opener time to leave its record, as the check would otherwise pass
    // too early.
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
    // The list starts with the program itself, as the script also records its own path first.
    ASSERT_EQ(browser.argumentsFor(address),
              (std::vector<std::string>{opener.script.string(), address}));
    EXPECT_EQ(browser.openUrl(address), stage::BrowserOpener::OpenResult::Started);
    std::vector<std::string> args = opener.waitForArgs();
    EXPECT_EQ(args, (std::vector<std::string>{opener.script.string(), address}));
    // A successful start leaves the log empty.
    EXPECT_TRUE(logs.empty());
    // A shell would read ${IFS} as a blank and run touch, which would leave this file in the
    // working directory.
    EXPECT_FALSE(fs::exists("pwned"));
}

// A program that cannot be started is told apart from a refused address: the address is fine here,
// and the log line names the opener's path.
TEST(BrowserOpener, MissingOpenerIsReported) {
    std::vector<std::string> logs;
    stage::BrowserOpener browser("/nonexistent/kiraru-opener",
                                 [&](const std::string& line) { logs.push_back(line); });
    EXPECT_EQ(browser.openUrl("https://example.com"),
              stage::BrowserOpener::OpenResult::SpawnFailed);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("/nonexistent/kiraru-opener"), std::string::npos);
}

// The app's own pages: file addresses of regular files inside the allowed folders, checked on
// their canonical path, and nothing else on the machine.
TEST(BrowserOpener, OpensOnlyFilesInsideTheAllowedFolders) {
    RecordingOpener opener;
    const fs::path assets = opener.dir / "my assets";  // a blank, escaped as %20
    const fs::path docs = opener.dir / "doc";
    fs::create_directories(assets / "pages");
    fs::create_directories(docs);
    // Its name begins with the whole name of an allowed folder, so comparing paths by plain prefix
    // would let it in.
    fs::create_directories(opener.dir / "my assets-evil");
    std::ofstream(assets / "pages/legal.html") << "<p>legal</p>";
    std::ofstream(docs / "privacy.html") << "<p>privacy</p>";
    std::ofstream(opener.dir / "secret.txt") << "secret";
    std::ofstream(opener.dir / "my assets-evil/page.html") << "evil";
    // One link leads out of the allowed folders and the other from one allowed folder into the
    // other. The target decides, not the place of the link.
    fs::create_symlink(opener.dir / "secret.txt", assets / "pages/link-out.html");
    fs::create_symlink(assets / "pages/legal.html", docs / "link-in.html");
    // The temporary folder may itself lie behind a link. The opener receives canonical paths, so
    // the expected addresses are built from one too.
    const fs::path real = fs::canonical(opener.dir);
    const std::string a = stage::BrowserOpener::fileAddress((real / "my assets").string());
    const std::string d = stage::BrowserOpener::fileAddress((real / "doc").string());
    const std::string legal = a + "/pages/legal.html";

    std::vector<std::string> logs;
    stage::BrowserOpener browser(opener.script.string(),
                                 [&](const std::string& line) { logs.push_back(line); });
    // Given in the plain form, not the canonical one, so the folder has to be resolved before
    // files are compared with it.
    browser.allowLocalFolder(assets.string());
    browser.allowLocalFolder(docs.string());
    // A folder that does not exist must not disturb the two before it.
    browser.allowLocalFolder((opener.dir / "missing").string());

    struct Case {
        std::string address;
        std::string opened;  // the address the opener gets; "" refused
    } cases[] = {
        {legal, legal},
        {d + "/privacy.html", d + "/privacy.html"},
        {"FILE://localhost" + legal.substr(7), legal},
        {"file:" + legal.substr(7), legal},
        {a + "/pages/../pages/./legal.html", legal},
        {d + "/link-in.html", legal},  // a link between the allowed folders
        {a + "/pages/link-out.html", ""},
        {a + "/pages/../../secret.txt", ""},
        {a + "/../secret.txt", ""},
        {a + "-evil/page.html", ""},  // a neighbour sharing the folder's name as a prefix
        {a + "/pages", ""},           // a folder
        {a + "/pages/missing.html", ""},
        {a + "/pages/legal.html?x=1", ""},
        {a + "/pages/legal.html#top", ""},
        {a + "/pages/legal.html%00.png", ""},
        {a + "/pages/legal.html%0a", ""},
        {a + "/pages/legal.htm%", ""},
        {"file://otherhost" + legal.substr(7), ""},
        {"file:pages/legal.html", ""},
        {"file:///etc/passwd", ""},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> args = browser.argumentsFor(c.address);
        if (c.opened.empty()) {
            // Refused addresses are tried both ways: no argument list is built, and openUrl says
            // so. The accepted ones are not opened in this loop.
            EXPECT_TRUE(args.empty()) << c.address;
            EXPECT_EQ(browser.openUrl(c.address), stage::BrowserOpener::OpenResult::Refused)
                << c.address;
        } else {
            EXPECT_EQ(args, (std::vector<std::string>{opener.script.string(), c.opened}))
                << c.address;
        }
    }
    // One line for each of the 14 refused cases, so openUrl logs a refusal once and argumentsFor
    // logs nothing.
    EXPECT_EQ(logs.size(), 14u);
    // Nothing may have been started so far. The record has to be missing here, or the wait below
    // could pick up an older one.
    EXPECT_FALSE(fs::exists(opener.record));

    EXPECT_EQ(browser.openUrl(legal), stage::BrowserOpener::OpenResult::Started);
    EXPECT_EQ(opener.waitForArgs(), (std::vector<std::string>{opener.script.string(), legal}));
}
