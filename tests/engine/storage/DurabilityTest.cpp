// A write that has returned survives the process being killed right after;
// the file then opens cleanly.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "engine/storage/SettingsStore.h"
#include "support/TempDir.h"

using kiraru::test::TempDir;
using stage::SettingsStore;

namespace {

// Child: writes forever, reporting each write on `fd` only after it returned.
// Every round changes a counter, adds a key and rewrites a string.
[[noreturn]] void writeUntilKilled(const std::string& path, int fd, int32_t start) {
    auto store = SettingsStore::open(path);
    if (!store->persistent()) _exit(3);
    for (int32_t i = start;; ++i) {
        bool ok = store->setInt("counter", i);
        ok = store->setInt("key_" + std::to_string(i), i) && ok;
        ok = store->setString("text", "value " + std::to_string(i)) && ok;
        if (!ok) _exit(4);
        if (write(fd, &i, sizeof i) != sizeof i) _exit(5);
    }
}

// Reads confirmations until `want` have arrived; returns the last one.
int32_t readConfirmations(int fd, int want, int32_t last) {
    for (int got = 0; got < want;) {
        int32_t v;
        ssize_t n = read(fd, &v, sizeof v);
        if (n == sizeof v) {
            last = v;
            ++got;
        } else if (n == 0 || (n < 0 && errno != EINTR)) {
            break;
        }
    }
    return last;
}

TEST(Durability, NoReturnedWriteIsLostWhenKilledWithSigkill) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    int32_t start = 0;
    // Kill at different moments; each round continues the same file.
    for (int killAfter : {1, 7, 40, 150}) {
        SCOPED_TRACE(killAfter);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            writeUntilKilled(path, fds[1], start);
        }
        close(fds[1]);
        int32_t last = readConfirmations(fds[0], killAfter, start - 1);
        kill(child, SIGKILL);
        // Writes confirmed between our last read and the kill count too.
        last = readConfirmations(fds[0], 1 << 30, last);
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited early, status " << status;
        ASSERT_GE(last, start + killAfter - 1);

        auto store = SettingsStore::open(path);
        ASSERT_EQ(store->openResult(), SettingsStore::OpenResult::Opened);
        ASSERT_TRUE(store->brokenPath().empty());
        EXPECT_GE(store->getInt("counter", -1), last);
        for (int32_t i = start; i <= last; ++i) {
            ASSERT_EQ(store->getInt("key_" + std::to_string(i), -1), i) << "lost key_" << i;
        }
        // The string is written last in a round: it holds this round's or the previous one's.
        const int32_t counter = store->getInt("counter");
        const std::string text = store->getString("text");
        EXPECT_TRUE(text == "value " + std::to_string(counter) ||
                    text == "value " + std::to_string(counter - 1))
            << text << " with counter " << counter;
        start = counter + 1;
    }
}

}  // namespace
