// The desktop host's pictures without the app: where the Pictures folder is, how a copy is
// named and made safe on disk, what a full disk or an unusable folder gives, the share pages'
// addresses, and the host methods without picture services.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "host/DesktopHost.h"
#include "host/pictures/PictureSaver.h"
#include "host/pictures/PicturesFolder.h"
#include "host/pictures/ShareLinks.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kiraru::test::TempDir;

// Reads the whole file unchanged; a file that cannot be opened gives an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PicturesFolder, ReadsUserDirsAndFallsBackToHomePictures) {
    TempDir dir("pictures-folder");
    const std::string home = dir / "home";
    struct Case {
        const char* name;
        const char* file;  // user-dirs.dirs; nullptr: none
        std::string expected;
    };
    // A value that is $HOME itself, a relative path or a commented line counts as no setting, and
    // the result is Pictures under the home folder. Escaped quotes lose their backslash.
    const Case cases[] = {
        {"no file", nullptr, home + "/Pictures"},
        {"home relative", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home + "/Bilder"},
        {"absolute, after comments",
         "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "  XDG_PICTURES_DIR=\"/srv/photos\"\n",
         "/srv/photos"},
        {"escaped quote", "XDG_PICTURES_DIR=\"$HOME/my \\\"pics\\\"\"\n", home + "/my \"pics\""},
        {"switched off", "XDG_PICTURES_DIR=\"$HOME/\"\n", home + "/Pictures"},
        {"relative is invalid", "XDG_PICTURES_DIR=\"pics\"\n", home + "/Pictures"},
        {"commented out", "#XDG_PICTURES_DIR=\"/srv/x\"\n", home + "/Pictures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty config folder, so a case without a file cannot read one
        // left by another case, wherever it stands in the table.
        fs::remove_all(dir / "config");
        fs::create_directories(dir / "config");
        if (c.file) std::ofstream(dir / "config/user-dirs.dirs") << c.file;
        EXPECT_EQ(host::picturesFolder(home, dir / "config"), c.expected);
    }
    // XDG_CONFIG_HOME unset: ~/.config.
    fs::create_directories(home + "/.config");
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
    EXPECT_EQ(host::picturesFolder(home, ""), home + "/Fotos");
    // With no home there is nothing to put the default under, so the answer is empty rather than
    // "/Pictures".
    EXPECT_EQ(host::picturesFolder("", ""), "");
}

TEST(PictureSaver, DatedNamesNeverReplaceAndTheCopyIsWhole) {
    TempDir dir("picture-saver");
    const std::string source = dir / "ScreenShot2026122580.png";
    // The different ending makes a copy that stops early, or loses its last block, compare unequal
    // to the source.
    std::ofstream(source, std::ios::binary) << std::string(200000, 'x') << "end";
    const std::string folder = dir / "Pictures/Kiraru";  // made on first use
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The zone is set to UTC above because the file name holds local time; in another zone the
    // hour, and perhaps the day, in the expected names would differ.
    const std::time_t when = 1798185600;  // 2026-12-25 08:00:00
    std::vector<std::string> names;
    // The same source and second are saved three times, so the names collide: the first is plain
    // and the next two get (2) and (3).
    for (int i = 0; i < 3; ++i) {
        const auto saved = host::savePictureCopy(source, folder, when);
        ASSERT_TRUE(saved.ok) << saved.error;
        names.push_back(fs::path(saved.path).filename().string());
        EXPECT_EQ(readAll(saved.path), readAll(source));
        // Mode 0644: the owner reads and writes, all others only read. The mask limits the
        // comparison to the nine permission bits.
        EXPECT_EQ(fs::status(saved.path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Kiraru 2026-12-25 08.00.00.png",
                                               "Kiraru 2026-12-25 08.00.00 (2).png",
                                               "Kiraru 2026-12-25 08.00.00 (3).png"}));
    // Nothing else is left in the folder (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    ::unsetenv("TZ");
    ::tzset();
}

TEST(PictureSaver, FailuresSayWhyAndLeaveNoPartialFile) {
    TempDir dir("picture-saver-fail");
    const std::string source = dir / "shot.png";
    // 300000 bytes is well past the 65536 byte limit set below, so that copy fails partway through
    // and not at its start.
    std::ofstream(source, std::ios::binary) << std::string(300000, 'y');
    std::ofstream(dir / "a-file") << "not a folder";

    auto missing = host::savePictureCopy(dir / "absent.png", dir / "out", 0);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("cannot read"), std::string::npos) << missing.error;

    // A Pictures folder that cannot be a folder (root ignores permissions, a file does not).
    auto blocked = host::savePictureCopy(source, dir / "a-file/Kiraru", 0);
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.error.find("cannot use the folder"), std::string::npos) << blocked.error;

    // A full disk, as far as this process can tell: writes beyond 64 KB fail (EFBIG).
    const std::string full = dir / "full";
    fs::create_directories(full);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with an error that the saver can report.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so a process without
    // privileges can raise the soft one again afterwards.
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The limit and the signal handler are restored right after this call and before the checks,
    // so a failing check cannot leave them changed for later tests.
    auto disk = host::savePictureCopy(source, full, 0);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(disk.ok);
    EXPECT_NE(disk.error.find("cannot write"), std::string::npos) << disk.error;
    EXPECT_TRUE(fs::is_empty(full)) << "the partial copy is removed";
}

TEST(ShareLinks, TextIsPercentEncodedIntoEachServicesPage) {
    using host::ShareService;
    // Every byte outside the unreserved set is escaped by itself: one kana is three UTF-8 bytes
    // and gives three escapes, as in %E3%82%AD. A space becomes %20, which keeps it apart from a
    // real plus sign, %2B.
    const std::string text = "キラル & co #1 = 100%?+/";
    const std::string encoded =
        "%E3%82%AD%E3%83%A9%E3%83%AB%20%26%20co%20%231%20%3D%20100%25%3F%2B%2F";
    EXPECT_EQ(host::percentEncode(text), encoded);
    EXPECT_EQ(host::percentEncode("Az09-._~"), "Az09-._~");
    EXPECT_EQ(host::shareAddress(ShareService::Twitter, text),
              "https://twitter.com/intent/tweet?text=" + encoded);
    EXPECT_EQ(host::shareAddress(ShareService::Facebook, text),
              "https://www.facebook.com/sharer/sharer.php?quote=" + encoded);
    EXPECT_EQ(host::shareAddress(ShareService::Line, text),
              "https://line.me/R/share?text=" + encoded);
}

TEST(DesktopHost, WithoutPictureServicesPickingAndSharingAreMissing) {
    TempDir dir("host-no-pictures");
    stage::Clock clock;
    // The host is built from a folder and a clock only, so each call below has to answer false.
    host::DesktopHost host(dir.str(), clock);
    EXPECT_FALSE(host.C2JavaEvent());
    EXPECT_FALSE(host.postTweet("t", "p"));
    EXPECT_FALSE(host.facebook("t", "p"));
    EXPECT_FALSE(host.line("t", "p"));
    EXPECT_FALSE(host.saveGallery("t", "p"));
}

}  // namespace
