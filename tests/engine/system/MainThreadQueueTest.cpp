/*
 * Checks that posted tasks wait until runPending, which runs them in posting order on its caller's
 * thread and returns how many it ran.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/system/MainThreadQueue.h"

namespace {

TEST(MainThreadQueue, TasksFromOtherThreadsRunInOrderOnTheRunningThread) {
    stage::MainThreadQueue queue;
    std::vector<int> ran;
    const std::thread::id main = std::this_thread::get_id();
    bool allOnMain = true;
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            queue.post([&, i] {
                ran.push_back(i);
                allOnMain = allOnMain && std::this_thread::get_id() == main;
            });
        }
    });
    // After the join no other thread touches ran, so the test can read it without a lock.
    poster.join();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queue.runPending(), 100u);
    EXPECT_TRUE(allOnMain);
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<size_t>(i)], i);
}

TEST(MainThreadQueue, ATaskPostedWhileRunningWaitsForTheNextRun) {
    stage::MainThreadQueue queue;
    int second = 0;
    // The counts go 1, 1, 0: if the first run also took the nested task, it would return 2 and
    // second would already be 1.
    queue.post([&] { queue.post([&] { ++second; }); });
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(queue.runPending(), 1u);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(queue.runPending(), 0u);
}

}  // namespace
