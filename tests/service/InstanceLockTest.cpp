/*
 * Exercises the per-directory lock that keeps a second service off the same data: taking it,
 * asking who holds it, and getting it back after a release or a kill. Failure comes in two kinds
 * that must stay apart, a lock held elsewhere and a directory that cannot be used.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "service/InstanceLock.h"
#include "service/ServiceTestSupport.h"

using service::InstanceLock;

TEST(InstanceLock, OneHolderPerDataDirectoryReleasedWhenTheHolderEnds) {
    servicetest::TempDir dir("instance-lock");
    const std::string data = dir / "nested/data";  // created on the way
    EXPECT_FALSE(InstanceLock::holder(data));

    InstanceLock::Attempt first = InstanceLock::acquire(data);
    ASSERT_TRUE(first.lock) << first.error;
    EXPECT_EQ(InstanceLock::holder(data), ::getpid());

    // A second taker (another open of the file, as another process would make) is told who
    // holds it.
    InstanceLock::Attempt second = InstanceLock::acquire(data);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.heldElsewhere);
    EXPECT_EQ(second.holderPid, ::getpid());
    EXPECT_TRUE(second.error.empty());

    // Another data directory is another service.
    EXPECT_TRUE(InstanceLock::acquire(dir / "other").lock);

    // Destroying the lock object is what releases it; the holder query and a new attempt must both
    // notice.
    first.lock.reset();
    EXPECT_FALSE(InstanceLock::holder(data));
    EXPECT_TRUE(InstanceLock::acquire(data).lock);
}

TEST(InstanceLock, AKilledHolderLeavesTheLockFree) {
    servicetest::TempDir dir("instance-lock-kill");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The fork comes before the lock is taken, so the lock belongs to the child alone.
    pid_t child = ::fork();
    if (child == 0) {
        auto attempt = InstanceLock::acquire(dir.str());
        char c = attempt.lock ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // This read blocks until the child has made its attempt, so the checks below cannot run too
    // early.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(InstanceLock::holder(dir.str()), child);
    EXPECT_TRUE(InstanceLock::acquire(dir.str()).heldElsewhere);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by now, so it can no longer hold anything.
    EXPECT_FALSE(InstanceLock::holder(dir.str()));
    EXPECT_TRUE(InstanceLock::acquire(dir.str()).lock);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(InstanceLock, AnUnusableDataDirectoryIsAnErrorNotAHolder) {
    servicetest::TempDir dir("instance-lock-bad");
    std::ofstream(dir / "file") << "x";
    InstanceLock::Attempt a = InstanceLock::acquire(dir / "file");
    EXPECT_FALSE(a.lock);
    EXPECT_FALSE(a.heldElsewhere);
    EXPECT_FALSE(a.error.empty());
}
