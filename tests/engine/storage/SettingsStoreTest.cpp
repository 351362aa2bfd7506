/*
 * Runs SettingsStore against real SQLite files in temporary folders. Many cases write through one
 * store, destroy it and open the same path again, so the second read shows what reached the disk
 * and not what the first store remembered. Other cases go behind the store's back with a raw
 * sqlite3 connection or by overwriting bytes, then check its result, its log lines and the values
 * it still gives. The size of the -wal file serves as the measure of whether a write caused I/O.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "engine/system/Log.h"
#include "support/DamagedPage.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using kiraru::test::TempDir;
using stage::SettingsStore;

namespace {

// Captures log lines while alive.
class LogCapture {
  public:
    LogCapture() {
        // The sink holds this object's address, so the capture must stay in place until its
        // destructor puts the previous sink back. Every level other than Debug lands in warnings,
        // and each line is copied because the view may not outlast the call.
        previous_ = stage::setLogSink([this](stage::LogLevel level, std::string_view line) {
            (level == stage::LogLevel::Debug ? debug : warnings).emplace_back(line);
        });
    }
    ~LogCapture() { stage::setLogSink(std::move(previous_)); }
    std::vector<std::string> debug, warnings;

  private:
    stage::LogSink previous_;
};

// A missing file counts as zero instead of throwing, as the -wal file need not exist.
uintmax_t sizeOrZero(const std::string& path) {
    std::error_code ec;
    uintmax_t n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

TEST(SettingsStore, TypesDefaultsAndAbsentKeys) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    {
        auto store = SettingsStore::open(path);
        ASSERT_EQ(store->openResult(), SettingsStore::OpenResult::Opened);
        EXPECT_TRUE(store->persistent());

        // Absent keys give the caller's default and create nothing.
        EXPECT_EQ(store->getInt("lv_001", 1), 1);
        EXPECT_EQ(store->getInt("lv_001"), 0);
        EXPECT_TRUE(store->getBool("csv_finish", true));
        EXPECT_EQ(store->getString("temp_txt", "none"), "none");
        EXPECT_EQ(store->size(), 0u);

        // The lowest value is written as a subtraction because 2147483648 does not fit an int. The
        // default of 5 is none of these, so a failed read cannot pass for a stored value.
        const int32_t extremes[] = {0, -1, 2147483647, -2147483647 - 1};
        for (int32_t v : extremes) {
            ASSERT_TRUE(store->setInt("n", v));
            EXPECT_EQ(store->getInt("n", 5), v);
        }
        EXPECT_TRUE(store->setBool("csv_finish", false));
        // Quotes and SQL inside the value must come back as plain text, which they do only if the
        // value never becomes part of a statement.
        EXPECT_TRUE(
            store->setString("temp_txt", "おはよう 'quoted' \"double\"; DROP TABLE settings;--"));
        EXPECT_TRUE(store->setString("empty", ""));
        // The explicit length keeps all three bytes; built from the literal alone, the string
        // would end at the NUL.
        EXPECT_TRUE(store->setString("nul", std::string("a\0b", 3)));
    }
    // The first store was destroyed at the end of its block, so these values come from the file.
    auto store = SettingsStore::open(path);
    EXPECT_EQ(store->getInt("n", 5), -2147483647 - 1);
    EXPECT_FALSE(store->getBool("csv_finish", true));
    EXPECT_EQ(store->getString("temp_txt"), "おはよう 'quoted' \"double\"; DROP TABLE settings;--");
    // A stored empty string is a value, not an absent key, so the default must not replace it.
    EXPECT_EQ(store->getString("empty", "x"), "");
    EXPECT_EQ(store->getString("nul"), std::string("a\0b", 3));
    EXPECT_FALSE(store->has("lv_001"));

    std::vector<std::string> keys;
    for (const auto& e : store->entries()) keys.push_back(e.key);
    // The entries come in key order, not in the order of writing.
    EXPECT_EQ(keys, (std::vector<std::string>{"csv_finish", "empty", "n", "nul", "temp_txt"}));
}

TEST(SettingsStore, WrongTypeReadGivesDefaultAndADebugLine) {
    auto store = SettingsStore::inMemory();
    store->setInt("chara_id", 2);
    store->setBool("alarm_on", true);
    store->setString("temp_txt", "7");

    // Starts after the setup writes, so the counts below cover the reads alone.
    LogCapture log;
    EXPECT_FALSE(store->getBool("chara_id", false));
    EXPECT_EQ(store->getString("chara_id", "d"), "d");
    EXPECT_EQ(store->getInt("alarm_on", 9), 9);
    EXPECT_EQ(store->getInt("temp_txt", 9), 9);
    // One line for each of the four mismatched reads.
    ASSERT_EQ(log.debug.size(), 4u);
    EXPECT_NE(log.debug[0].find("chara_id"), std::string::npos);
    EXPECT_TRUE(log.warnings.empty());
    EXPECT_EQ(store->getInt("chara_id", 1), 2);  // the value itself is untouched

    // A write of another type replaces the key's type.
    store->setString("chara_id", "two");
    EXPECT_EQ(store->getString("chara_id"), "two");
    EXPECT_EQ(store->getInt("chara_id", 1), 1);
}

TEST(SettingsStore, UnchangedWriteDoesNoIoAndChangedWriteDoes) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    auto store = SettingsStore::open(path);
    store->setInt("hp_now_001", 20);
    store->setString("temp_txt", "abc");
    store->setBool("csv_mood", true);
    const uintmax_t wal = sizeOrZero(path + "-wal");
    // The log must already hold something, or the later comparison could pass with no file at all.
    ASSERT_GT(wal, 0u);

    for (int i = 0; i < 200; ++i) {
        store->setInt("hp_now_001", 20);
        store->setString("temp_txt", "abc");
        store->setBool("csv_mood", true);
    }
    EXPECT_EQ(sizeOrZero(path + "-wal"), wal);

    // The counterpart of the loop: one changed value must make the log grow, which shows that its
    // size does reveal a write.
    store->setInt("hp_now_001", 21);
    EXPECT_GT(sizeOrZero(path + "-wal"), wal);
}

TEST(SettingsStore, BatchCommitsOnceAndSurvivesReopen) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    {
        auto store = SettingsStore::open(path);
        {
            SettingsStore::Batch batch(*store);
            for (int i = 0; i < 300; ++i) store->setInt("k" + std::to_string(i), i);
            // Locals are destroyed in reverse order, so this inner batch ends while the outer one
            // is still open.
            SettingsStore::Batch nested(*store);
            store->setBool("csv_finish", true);
        }
        const uintmax_t wal = sizeOrZero(path + "-wal");
        {
            // Nothing changed: no transaction, no I/O.
            SettingsStore::Batch batch(*store);
            for (int i = 0; i < 300; ++i) store->setInt("k" + std::to_string(i), i);
        }
        EXPECT_EQ(sizeOrZero(path + "-wal"), wal);
    }
    auto store = SettingsStore::open(path);
    // The 300 numbered keys and csv_finish, which was set inside the nested batch.
    EXPECT_EQ(store->size(), 301u);
    EXPECT_EQ(store->getInt("k299"), 299);
    EXPECT_TRUE(store->getBool("csv_finish"));
}

// Files that are not a sound settings database are kept aside under a new
// name, a warning says where, and the store starts empty and works.
TEST(SettingsStore, DamagedFileIsKeptAsideAndDefaultsUsed) {
    struct Damage {
        const char* name;
        // A plain function pointer is enough, since none of the lambdas captures anything.
        void (*apply)(const std::string& path);
    };
    const Damage damages[] = {
        {"text file", [](const std::string& p) { std::ofstream(p) << "this is not a database\n"; }},
        {"zeroed pages",
         [](const std::string& p) {
             // Opening for both reading and writing keeps the existing contents; an output stream
             // alone would empty the file.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // The first 4096 bytes stay intact, so the SQLite header still looks right and the
             // damage shows only further in.
             f.seekp(4096);
             f << std::string(8192, '\0');
         }},
        {"truncated", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 3); }},
        {"garbage header",
         [](const std::string& p) {
             // The text is 16 bytes long and covers exactly the magic string at the start of an
             // SQLite file.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(0);
             f << "garbage garbage!";
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        const std::string path = dir.file("settings.db");
        {
            auto store = SettingsStore::open(path);
            SettingsStore::Batch batch(*store);
            // The values alone take 80,000 bytes, so the file reaches well past the 12,288 bytes
            // that the zeroing case touches. The shared batch saves a commit for each key.
            for (int i = 0; i < 2000; ++i) {
                store->setString("key_" + std::to_string(i), std::string(40, 'a' + i % 26));
            }
        }
        // Fold the WAL into the file so the damage hits the real pages.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // Leaving WAL mode as well means no side file remains from which the pages could be
        // restored.
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
        d.apply(path);
        // Taken after the damage and before opening, to show that the copy set aside was not
        // altered.
        const uintmax_t damagedSize = fs::file_size(path);

        LogCapture log;
        auto store = SettingsStore::open(path);
        ASSERT_EQ(store->openResult(), SettingsStore::OpenResult::Recovered);
        ASSERT_FALSE(store->brokenPath().empty());
        // Searching from position 0 makes this a prefix test, so the copy lies beside the
        // original.
        EXPECT_EQ(store->brokenPath().rfind(path + ".broken-", 0), 0u);
        EXPECT_EQ(fs::file_size(store->brokenPath()), damagedSize);  // kept as it was
        ASSERT_EQ(log.warnings.size(), 1u);
        EXPECT_NE(log.warnings[0].find(store->brokenPath()), std::string::npos);

        EXPECT_EQ(store->size(), 0u);
        EXPECT_EQ(store->getInt("chara_id", 1), 1);
        EXPECT_TRUE(store->setInt("chara_id", 2));
        // Closes the replacement file, so the next line reads the value from disk.
        store.reset();
        EXPECT_EQ(SettingsStore::open(path)->getInt("chara_id", 1), 2);
    }
}

TEST(SettingsStore, TwoBreakagesInOneSecondKeepBothCopies) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    std::vector<std::string> aside;
    for (int i = 0; i < 2; ++i) {
        // On the second pass this removes the new database that the first recovery left at the
        // path.
        fs::remove(path);
        std::ofstream(path) << "broken " << i;
        LogCapture log;
        auto store = SettingsStore::open(path);
        ASSERT_EQ(store->openResult(), SettingsStore::OpenResult::Recovered);
        aside.push_back(store->brokenPath());
    }
    // Both rounds can fall within the same second, so the time alone would not keep the names
    // apart.
    EXPECT_NE(aside[0], aside[1]);
    EXPECT_TRUE(fs::exists(aside[0]));
    EXPECT_TRUE(fs::exists(aside[1]));
}

TEST(SettingsStore, UnusableFolderFallsBackToMemoryWithAWarning) {
    TempDir dir;
    std::ofstream(dir.file("plain-file")) << "x";
    LogCapture log;
    // A regular file stands where a parent folder is needed, so the folder cannot be created
    // whatever the user's rights are.
    auto store = SettingsStore::open(dir.file("plain-file") + "/kiraru/settings.db");
    EXPECT_EQ(store->openResult(), SettingsStore::OpenResult::MemoryOnly);
    EXPECT_FALSE(store->persistent());
    EXPECT_EQ(log.warnings.size(), 1u);
    // Works for the session, but says the value is not saved.
    EXPECT_FALSE(store->setInt("lv_001", 3));
    EXPECT_EQ(store->getInt("lv_001"), 3);
}

TEST(SettingsStore, RowsWrittenByOthersAreCheckedOnLoad) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    // The temporary store creates the table and is closed at the end of the statement, before the
    // raw connection opens.
    SettingsStore::open(path)->setInt("ok", 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The first row holds 2^32, which would become 0 if cut to 32 bits, and the second has an
    // unknown type, so both are dropped. In the third, 5 is accepted as true because it is not
    // zero.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO settings VALUES ('big', 0, 4294967296);"
                           "INSERT INTO settings VALUES ('odd', 7, 1);"
                           "INSERT INTO settings VALUES ('flag', 1, 5);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    LogCapture log;
    auto store = SettingsStore::open(path);
    EXPECT_EQ(store->getInt("ok"), 1);
    EXPECT_FALSE(store->has("big"));
    EXPECT_FALSE(store->has("odd"));
    EXPECT_TRUE(store->getBool("flag"));
    // One line for each dropped row and none for the odd but usable flag.
    EXPECT_EQ(log.debug.size(), 2u);
}

TEST(SettingsStore, AFailedSaveIsReportedAndRetriedByTheNextWrite) {
    TempDir dir;
    const std::string path = dir.file("settings.db");
    auto store = SettingsStore::open(path);
    store->setInt("alarm_hour", 6);

    // Another process holds the write lock past the store's wait.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        EXPECT_FALSE(store->setInt("alarm_hour", 7));
        EXPECT_EQ(log.warnings.size(), 1u);
    }
    EXPECT_EQ(store->getInt("alarm_hour"), 7);  // the session goes on with the new value
    // Releases the lock, so the next write can succeed.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The same value again is not "unchanged": it was never saved.
    EXPECT_TRUE(store->setInt("alarm_hour", 7));
    store.reset();
    // Only a fresh store can prove the retry, since the first one already answered 7 while nothing
    // was saved.
    EXPECT_EQ(SettingsStore::open(path)->getInt("alarm_hour"), 7);
}

TEST(SettingsStore, CurrentStoreIsClearedWhenItGoes) {
    auto store = SettingsStore::inMemory();
    SettingsStore::setCurrent(store.get());
    EXPECT_EQ(SettingsStore::current(), store.get());
    // setCurrent took a plain pointer and no ownership, so without the clearing current() would
    // point to a destroyed store.
    store.reset();
    EXPECT_EQ(SettingsStore::current(), nullptr);
}

}  // namespace

namespace {

// A page goes bad while the store has the file open. Found at the next statement that reads it,
// it is handled as at opening: the file is kept aside and a new one holds everything the store
// knew, the write that met the damage included.
TEST(SettingsStore, DamageFoundAfterOpeningKeepsTheFileAsideAndLosesNothing) {
    // Damages the table in one round and the index SQLite made for its key in the other, as
    // statements may read either.
    for (const char* page : {"settings", "sqlite_autoindex_settings_1"}) {
        SCOPED_TRACE(page);
        TempDir dir;
        const std::string path = dir.file("settings.db");
        auto store = SettingsStore::open(path);
        store->setRefreshInterval(std::chrono::nanoseconds(0));
        {
            // The batch ends before the damage, so all 50 keys are committed by then.
            SettingsStore::Batch batch(*store);
            for (int i = 0; i < 50; ++i) store->setInt("key_" + std::to_string(i), i);
        }
        kiraru::test::damagePage(path, page);

        LogCapture log;
        EXPECT_EQ(store->getInt("key_7"), 7);
        EXPECT_TRUE(store->setInt("alarm_hour", 7));
        EXPECT_TRUE(store->setString("key_3", "changed"));
        EXPECT_FALSE(store->brokenPath().empty());
        EXPECT_FALSE(log.warnings.empty());
        store.reset();

        auto reopened = SettingsStore::open(path);
        // Opened and not Recovered: the replacement file is itself sound.
        EXPECT_EQ(reopened->openResult(), SettingsStore::OpenResult::Opened);
        // The 50 keys plus alarm_hour; key_3 changed its type but stayed one entry.
        EXPECT_EQ(reopened->size(), 51u);
        EXPECT_EQ(reopened->getInt("key_49"), 49);
        EXPECT_EQ(reopened->getInt("alarm_hour"), 7);
        EXPECT_EQ(reopened->getString("key_3"), "changed");
    }
}

}  // namespace
