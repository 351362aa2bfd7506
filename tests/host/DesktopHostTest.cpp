/*
 * Runs a DesktopHost against a notification spool in a temporary folder, with a clock that can be
 * fixed so that fire times are exact. Calls go from the static LocalNotification functions through
 * the process-wide host activity to the host, which writes rows to an SQLite file; the tests read
 * that file back through the host or a second connection. A re-posting replaces the whole set or
 * leaves the old one, and the tests hold it to that under damage, replacement by another process,
 * a held lock and a kill.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "app/bridge/LocalNotification.h"
#include "host/DesktopHost.h"
#include "support/DamagedPage.h"
#include "support/TempDir.h"

namespace {

using host::DesktopHost;
using host::SpooledNotification;
using kiraru::test::TempDir;

// Makes a host the process-wide one for a block. Declare it after the host: locals are destroyed
// in reverse order, so the pointer is cleared before the host goes away.
struct HostScope {
    explicit HostScope(HostActivity* h) { setHostActivity(h); }
    ~HostScope() { setHostActivity(nullptr); }
};

// One re-posting the way the scheduling does it.
void repost(const std::vector<std::pair<std::string, int>>& messagesAndDelays) {
    // Opened before the cancel so that the withdrawal and the new posts form one unit, which takes
    // effect at commit().
    LocalNotification::Reposting reposting;
    LocalNotification::cancel();
    int id = 1;
    for (const auto& [message, delay] : messagesAndDelays) {
        LocalNotification::show2(message, delay, id++, "characters/kiraru/sounds/kiraru_001.mp3");
    }
    reposting.commit();
}

TEST(DesktopHost, ShowTurnsDelaysIntoFireTimesAndCancelStartsAfresh) {
    TempDir dir("host-basic");
    stage::Clock clock;
    clock.fix(1'800'000'000);
    DesktopHost host(dir.str(), clock);
    ASSERT_NE(host.spool(), nullptr) << host.spoolError();
    HostScope scope(&host);
    repost({{"one", 60}, {"two", 600}});
    clock.advance(30);
    // The withdrawal inside drops "one" and "two", and ids start at 1 again; 30 s in, a delay of 5
    // gives 1'800'000'035.
    repost({{"three", 5}});
    auto rows = host.spool()->list();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (SpooledNotification{1, 1'800'000'035, "three",
                                            "characters/kiraru/sounds/kiraru_001.mp3"}));
    EXPECT_EQ(LocalNotification::getVersionNo(), host::buildVersionText());
    EXPECT_STRNE(host::buildVersionText(), "");
}

TEST(DesktopHost, CallsOutsideARepostingStillReachTheSpool) {
    TempDir dir("host-loose");
    stage::Clock clock;
    clock.fix(100);
    DesktopHost host(dir.str(), clock);
    HostScope scope(&host);
    LocalNotification::show2("m", 10, 1, "s");
    EXPECT_EQ(host.spool()->list().size(), 1u);
    LocalNotification::cancel();
    EXPECT_TRUE(host.spool()->list().empty());
}

TEST(DesktopHost, DamagedSpoolIsMovedAsideAndReplaced) {
    TempDir dir("host-damaged");
    // One byte repeated 8192 times holds no SQLite header, so the file is found bad while the host
    // is being constructed.
    std::ofstream(dir.path / "notifications.db") << std::string(8192, '\x5a');
    stage::Clock clock;
    clock.fix(1234);
    DesktopHost host(dir.str(), clock);
    ASSERT_NE(host.spool(), nullptr) << host.spoolError();
    EXPECT_TRUE(std::filesystem::exists(dir.path / "notifications.db.broken-1234"));
    HostScope scope(&host);
    repost({{"fresh", 1}});
    EXPECT_EQ(host.spool()->list().size(), 1u);
}

// Counts the spools moved aside by their main file. SQLite's -wal and -shm companions are skipped,
// or one damaged spool could count up to three times.
int brokenCopies(const TempDir& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
        const std::string name = e.path().filename().string();
        n += name.rfind("notifications.db.broken-", 0) == 0 &&
             name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos;
    }
    return n;
}

// The damage shows only when a statement reads the page: the table (the withdrawal), its index
// (the withdrawal clears it too) or the generation (at the commit).
TEST(DesktopHost, DamagedPageFoundAfterOpeningMovesTheSpoolAsideAndTheRepostingIsSavedWhole) {
    for (const char* page : {"notifications", "notifications_fire_at", "meta"}) {
        SCOPED_TRACE(page);
        TempDir dir(std::string("host-page-") + page);
        stage::Clock clock;
        clock.fix(2'000'000);
        DesktopHost host(dir.str(), clock);
        HostScope scope(&host);
        // Puts in an old row, which must not turn up beside the new ones after the recovery.
        repost({{"old", 100}});
        kiraru::test::damagePage(host.spoolPath(), page);

        repost({{"new 1", 10}, {"new 2", 20}});
        EXPECT_EQ(host.repostingError(), "");
        EXPECT_EQ(brokenCopies(dir), 1);
        host::NotificationSpool reader(host.spoolPath());
        const auto rows = reader.list();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].message, "new 1");
        EXPECT_EQ(rows[1], (SpooledNotification{2, 2'000'020, "new 2",
                                                "characters/kiraru/sounds/kiraru_001.mp3"}));
        EXPECT_EQ(reader.due(2'000'100).size(), 2u) << "the index of the new spool works";
    }
}

TEST(DesktopHost, ReadingADamagedSpoolReportsItAndMovesItAside) {
    TempDir dir("host-read-damaged");
    stage::Clock clock;
    clock.fix(3'000'000);
    DesktopHost host(dir.str(), clock);
    HostScope scope(&host);
    repost({{"old", 100}});
    kiraru::test::damagePage(host.spoolPath(), "notifications");
    std::string error;
    // The first read fails instead of giving an empty list, so a caller can tell a damaged spool
    // from one with nothing scheduled.
    EXPECT_FALSE(host.listSpool(&error));
    EXPECT_NE(error.find("malformed"), std::string::npos) << error;
    EXPECT_EQ(brokenCopies(dir), 1);
    auto rows = host.listSpool(&error);
    ASSERT_TRUE(rows) << error;
    EXPECT_TRUE(rows->empty()) << "a new spool, filled by the next re-posting";
}

// Another process (kiraru-ctl, the app) moved the spool aside and started a new one while this
// host held the old file open.
TEST(DesktopHost, NoticesThatAnotherProcessReplacedTheSpool) {
    TempDir dir("host-replaced");
    stage::Clock clock;
    clock.fix(4'000'000);
    auto app = std::make_unique<DesktopHost>(dir.str(), clock);
    {
        HostScope scope(app.get());
        repost({{"app 1", 100}});
    }
    // Renaming leaves the app's open handle on the moved file, so from here on its handle and the
    // path stand for different files.
    ASSERT_FALSE(host::moveDamagedAside(app->spoolPath(), clock.now()).empty());
    DesktopHost tool(dir.str(), clock);
    {
        HostScope scope(&tool);
        repost({{"tool", 200}});
    }
    {
        HostScope scope(app.get());
        // The app has to reopen the path before writing. Its withdrawal then also removes the row
        // that the tool posted, which is why two rows are left and not three.
        repost({{"app 2", 300}, {"app 3", 400}});
    }
    EXPECT_EQ(host::NotificationSpool(app->spoolPath()).list().size(), 2u)
        << "the app wrote the file that the path names";

    // The old connection closing must not take the new file's WAL with it (SQLite removes WAL
    // files by name, but not those of a database that was moved while open).
    ASSERT_FALSE(host::moveDamagedAside(app->spoolPath(), clock.now()).empty());
    DesktopHost fresh(dir.str(), clock);
    {
        HostScope scope(&fresh);
        repost({{"kept", 500}});
    }
    // The row "kept" may still sit only in the WAL, as its host is open, so losing that file here
    // would lose the row.
    app.reset();
    const auto rows = host::NotificationSpool(fresh.spoolPath()).list();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].message, "kept");
}

TEST(DesktopHost, UnusableSpoolLeavesAHostWithoutNotifications) {
    TempDir dir("host-unusable");
    std::filesystem::create_directories(dir.path / "notifications.db");  // a folder, not a file
    stage::Clock clock;
    DesktopHost host(dir.str(), clock);
    // The host is still constructed; without a spool its calls report failure by returning false,
    // and the version can still be read.
    EXPECT_EQ(host.spool(), nullptr);
    EXPECT_FALSE(host.spoolError().empty());
    EXPECT_FALSE(host.cancelLocalNotification());
    EXPECT_FALSE(host.showLocalNotification("m", 1, 1, "s"));
    EXPECT_EQ(host.getVersionNo(), std::string(host::buildVersionText()));
}

TEST(DesktopHost, RepostingThatCannotWriteKeepsThePreviousSet) {
    TempDir dir("host-busy");
    stage::Clock clock;
    clock.fix(5000);
    DesktopHost host(dir.str(), clock);
    HostScope scope(&host);
    repost({{"kept", 100}});
    {
        // Another process (the alarm service) holds the write lock past the busy timeout.
        host::Database other((dir.path / "notifications.db").string(), 0);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first statement
        // and block nobody.
        other.exec("BEGIN IMMEDIATE");
        repost({{"lost 1", 1}, {"lost 2", 2}});
        // The failed re-posting has to end its transaction, or the next one could not begin on
        // this connection.
        EXPECT_FALSE(host.spool()->inTransaction());
        other.exec("ROLLBACK");
    }
    auto rows = host.spool()->list();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].message, "kept");
    repost({{"next", 3}});  // the next re-posting goes through again
    EXPECT_EQ(host.spool()->list().at(0).message, "next");
}

// Dies by SIGKILL at the chosen point of a re-posting: after the cancel, or after some posts.
class DyingHost : public DesktopHost {
  public:
    DyingHost(const std::string& dir, const stage::Clock& clock, int postsBeforeDeath)
        : DesktopHost(dir, clock), postsLeft_(postsBeforeDeath) {}
    bool cancelLocalNotification() override {
        bool r = DesktopHost::cancelLocalNotification();
        // SIGKILL cannot be caught, so no destructor or rollback runs and the next host has to
        // recover from what is on disk.
        if (postsLeft_ == 0) ::raise(SIGKILL);
        return r;
    }
    bool showLocalNotification(const std::string& m, int d, int id, const std::string& s) override {
        bool r = DesktopHost::showLocalNotification(m, d, id, s);
        // The base call comes first, so the process dies with that row already handed to the spool
        // but the re-posting not committed. With 3, the count reaches 0 after the third of five
        // posts.
        if (--postsLeft_ == 0) ::raise(SIGKILL);
        return r;
    }

  private:
    int postsLeft_;
};

TEST(DesktopHost, KilledMidRepostingLeavesThePreviousSpoolIntact) {
    for (int postsBeforeDeath : {0, 1, 3}) {
        TempDir dir("host-crash-" + std::to_string(postsBeforeDeath));
        stage::Clock clock;
        clock.fix(1'000'000);
        std::vector<SpooledNotification> before;
        {
            // Closed before the fork, because an SQLite connection must not be carried into a
            // child process.
            DesktopHost host(dir.str(), clock);
            HostScope scope(&host);
            repost({{"alarm", 100}, {"snooze", 640}, {"schedule", 5000}});
            before = host.spool()->list();
            ASSERT_EQ(before.size(), 3u);
        }
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DyingHost host(dir.str(), clock, postsBeforeDeath);
            setHostActivity(&host);
            repost({{"new 1", 1}, {"new 2", 2}, {"new 3", 3}, {"new 4", 4}, {"new 5", 5}});
            ::_exit(0);  // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that got through the re-posting would exit with 0 and be caught here, not pass
        // as a crash.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was meant to die mid-way";
        EXPECT_EQ(WTERMSIG(status), SIGKILL);

        DesktopHost after(dir.str(), clock);
        ASSERT_NE(after.spool(), nullptr) << after.spoolError();
        // Whole rows are compared, so ids, fire times and sounds must survive as well as the
        // messages.
        EXPECT_EQ(after.spool()->list(), before) << "killed after " << postsBeforeDeath << " posts";
        // And the spool is usable again at once: the next re-posting goes through.
        HostScope scope(&after);
        repost({{"later", 9}});
        EXPECT_EQ(after.spool()->list().size(), 1u);
    }
}

}  // namespace
