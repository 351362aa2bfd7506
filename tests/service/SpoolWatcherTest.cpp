/*
 * Puts one SpoolWatcher on a real folder and checks, through its descriptor, which file writes
 * count as a change. The cases share that watcher, so what one write queues is drained before the
 * next. The folder is then deleted and made again, and rewatch is called before the last write is
 * expected to wake it.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>

#include "service/ServiceTestSupport.h"
#include "service/SpoolWatcher.h"

namespace {
// False means either 200 ms with nothing to read or a drain that reported no change.
bool changed(service::SpoolWatcher& w) {
    pollfd p{w.fd(), POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) return false;
    return w.drain();
}
}  // namespace

TEST(SpoolWatcher, WakesForTheSpoolFilesOnlyAndFollowsARecreatedFolder) {
    servicetest::TempDir dir("spool-watcher");
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    service::SpoolWatcher w(data);
    ASSERT_GE(w.fd(), 0);
    ASSERT_TRUE(w.watching());

    const struct {
        const char* file;
        bool wakes;
    } cases[] = {
        {"notifications.db", true},         {"notifications.db-wal", true},
        {"notifications.db-journal", true}, {"settings.db", false},
        {"settings.db-wal", false},         {"notifications.dbx", false},
    };
    for (const auto& c : cases) {
        std::ofstream(std::filesystem::path(data) / c.file, std::ios::app) << "x";
        EXPECT_EQ(changed(w), c.wakes) << c.file;
    }

    // The folder removed (the watch goes with it) and made again: watched again.
    std::filesystem::remove_all(data);
    EXPECT_TRUE(changed(w));
    EXPECT_FALSE(w.watching());
    std::filesystem::create_directories(data);
    w.rewatch();
    EXPECT_TRUE(w.watching());
    std::ofstream(std::filesystem::path(data) / "notifications.db-wal") << "x";
    EXPECT_TRUE(changed(w));
}
