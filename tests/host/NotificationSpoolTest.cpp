/*
 * Exercises the notification store through real database files, each test in a folder of its own.
 * A writer replaces the whole set between begin and commit, while a second object opened on the
 * same file plays the reader, which shows when a change becomes visible. The generation number
 * reads 1 after the first committed set and stays there when a later one is rolled back. The
 * remaining tests cover opening: unusable files throw, and a reopened file still has its rows.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "host/NotificationSpool.h"
#include "support/TempDir.h"

namespace {

using host::NotificationSpool;
using host::SpooledNotification;
using kiraru::test::TempDir;

TEST(NotificationSpool, ReplacesTheSetInOneTransactionAndReadsItBack) {
    TempDir dir("spool-basic");
    const auto file = dir.path / NotificationSpool::kFileName;
    NotificationSpool spool(file);
    EXPECT_TRUE(spool.list().empty());
    EXPECT_EQ(spool.generation(), 0);

    spool.begin();
    spool.clear();
    // Rows go in as 2, 1, 3, so the id order that list() gives below cannot be insertion order.
    spool.put({2, 1000, "b", "b.mp3"});
    spool.put({1, 3000, "a's \"quoted\"; DROP TABLE notifications;--", "a.mp3"});
    spool.put({3, 1000, "c", "c.mp3"});
    // A reader on its own connection (the alarm service) still sees the old, empty set.
    NotificationSpool reader(file);
    EXPECT_TRUE(reader.list().empty());
    spool.commit();

    auto rows = reader.list();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (SpooledNotification{1, 3000, "a's \"quoted\"; DROP TABLE notifications;--",
                                            "a.mp3"}));
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(reader.generation(), 1);

    // due: fire time reached, earliest first, ties by id; next: the first one still ahead.
    auto due = reader.due(1000);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].id, 2);
    EXPECT_EQ(due[1].id, 3);
    // The limit is inclusive: a row for 1000 is due at 1000 but not at 999.
    EXPECT_TRUE(reader.due(999).empty());
    ASSERT_TRUE(reader.next(1000).has_value());
    EXPECT_EQ(reader.next(1000)->id, 1);
    // next() is strict: at 3000 the row for 3000 already counts as due, so nothing is ahead.
    EXPECT_FALSE(reader.next(3000).has_value());

    // The service removes a rung row only while the id still names that notification.
    EXPECT_FALSE(reader.remove(2, 999));
    EXPECT_TRUE(reader.remove(2, 1000));
    EXPECT_FALSE(reader.remove(2, 1000));
    // The writer's connection sees the reader's delete: three rows less one.
    EXPECT_EQ(spool.list().size(), 2u);
}

TEST(NotificationSpool, RollbackKeepsThePreviousSet) {
    TempDir dir("spool-rollback");
    NotificationSpool spool(dir.path / NotificationSpool::kFileName);
    spool.begin();
    spool.put({1, 10, "kept", "s"});
    spool.commit();
    spool.begin();
    spool.clear();
    spool.put({1, 20, "new", "s"});
    // Undoes the clear and the put together, so id 1 has its first message again.
    spool.rollback();
    auto rows = spool.list();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].message, "kept");
    EXPECT_EQ(spool.generation(), 1);
}

TEST(NotificationSpool, RefusesFilesItCannotUse) {
    TempDir dir("spool-bad");
    {
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // the spool opens the file.
        std::ofstream(dir.path / "garbage.db") << std::string(4096, 'x');
        EXPECT_THROW(NotificationSpool(dir.path / "garbage.db"), host::SqliteError);
    }
    {
        const auto file = dir.path / "newer.db";
        { NotificationSpool spool(file); }
        // The spool above has already closed, leaving a valid schema of which only the version
        // number is changed here.
        host::Database db(file.string(), 100);
        db.exec("PRAGMA user_version=7");
    }
    try {
        NotificationSpool spool(dir.path / "newer.db");
        FAIL() << "a newer schema was accepted";
    } catch (const host::SqliteError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

TEST(NotificationSpool, ReopeningKeepsRowsAndSchema) {
    TempDir dir("spool-reopen");
    const auto file = dir.path / NotificationSpool::kFileName;
    {
        // This scope closes the first connection, so the rows read below can only come from the
        // file.
        NotificationSpool spool(file);
        spool.begin();
        spool.put({4, 77, "m", "s"});
        spool.commit();
    }
    NotificationSpool spool(file);
    ASSERT_EQ(spool.list().size(), 1u);
    EXPECT_EQ(spool.list()[0].fireAt, 77);
    EXPECT_EQ(spool.generation(), 1);
}

}  // namespace
