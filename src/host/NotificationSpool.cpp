/*
 * Runs the spool's SQL through statements prepared once in the constructor and reused while the
 * connection lives. Writing goes begin(), then clear() and put(), then commit() or rollback();
 * until the commit, other connections still see the previous set. The readers share query(), which
 * leaves its statement reset for the next caller to bind.
 */
#include "host/NotificationSpool.h"

#include <sys/stat.h>

namespace host {

namespace {
constexpr int kBusyMs = 5000;

// The statement is finalized on return, so no read is still open when the constructor changes the
// journal mode.
int readUserVersion(Database& db) {
    Statement st(db.handle(), "PRAGMA user_version");
    return st.step() ? static_cast<int>(st.int64(0)) : 0;
}
}  // namespace

NotificationSpool::NotificationSpool(const std::filesystem::path& file)
    : path_(file.string()), db_(path_, kBusyMs) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    // Reading the version also tells a damaged file (SQLITE_NOTADB) before anything is written.
    int version = readUserVersion(db_);
    // Checked before anything is written. SQLITE_ERROR does not count as damage in isDamage(), so
    // a newer spool is not mistaken for a broken one.
    if (version > kSchemaVersion) {
        throw SqliteError(SQLITE_ERROR, file.string() + ": notification spool schema " +
                                            std::to_string(version) +
                                            " is newer than this program understands");
    }
    db_.exec("PRAGMA journal_mode=WAL");
    // A lost commit here is a lost alarm: sync every commit.
    db_.exec("PRAGMA synchronous=FULL");
    // Two processes may both read version 0. The second waits at BEGIN IMMEDIATE, then finds
    // everything in place, and OR IGNORE keeps a generation already counted. The version is set in
    // the same transaction, so it never stands without its tables; the literal 1 must follow
    // kSchemaVersion.
    if (version < kSchemaVersion) {
        db_.exec(
            "BEGIN IMMEDIATE;"
            "CREATE TABLE IF NOT EXISTS notifications("
            "  id INTEGER PRIMARY KEY,"
            "  fire_at INTEGER NOT NULL,"
            "  message TEXT NOT NULL,"
            "  sound TEXT NOT NULL);"
            "CREATE INDEX IF NOT EXISTS notifications_fire_at ON notifications(fire_at);"
            "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
            "INSERT OR IGNORE INTO meta(key, value) VALUES('generation', 0);"
            "PRAGMA user_version=1;"
            "COMMIT;");
    }
    // Preparing fails on a missing table, so this comes after the schema.
    sqlite3* h = db_.handle();
    insert_ = std::make_unique<Statement>(
        h, "INSERT OR REPLACE INTO notifications(id, fire_at, message, sound) VALUES(?,?,?,?)");
    clear_ = std::make_unique<Statement>(h, "DELETE FROM notifications");
    list_ = std::make_unique<Statement>(
        h, "SELECT id, fire_at, message, sound FROM notifications ORDER BY id");
    due_ = std::make_unique<Statement>(h,
                                       "SELECT id, fire_at, message, sound FROM notifications "
                                       "WHERE fire_at <= ? ORDER BY fire_at, id");
    next_ = std::make_unique<Statement>(h,
                                        "SELECT id, fire_at, message, sound FROM notifications "
                                        "WHERE fire_at > ? ORDER BY fire_at, id LIMIT 1");
    remove_ =
        std::make_unique<Statement>(h, "DELETE FROM notifications WHERE id = ? AND fire_at = ?");
    generation_ = std::make_unique<Statement>(h, "SELECT value FROM meta WHERE key = 'generation'");
    bump_ = std::make_unique<Statement>(
        h, "UPDATE meta SET value = value + 1 WHERE key = 'generation'");
}

NotificationSpool::~NotificationSpool() {
    if (inTransaction_) {
        try {
            rollback();
        } catch (const SqliteError&) {
            // Closing the connection rolls back as well.
        }
    }
}

void NotificationSpool::begin() {
    db_.exec("BEGIN IMMEDIATE");
    inTransaction_ = true;
}

void NotificationSpool::commit() {
    // Raised inside the transaction, so readers see the new number and the new rows together. If
    // COMMIT throws, inTransaction_ stays true and rollback() is still due.
    bump_->run();
    db_.exec("COMMIT");
    inTransaction_ = false;
}

void NotificationSpool::rollback() {
    // Cleared first: should ROLLBACK throw, the destructor does not try it a second time.
    inTransaction_ = false;
    db_.exec("ROLLBACK");
}

void NotificationSpool::clear() {
    clear_->run();
}

void NotificationSpool::put(const SpooledNotification& n) {
    insert_->bind(1, static_cast<std::int64_t>(n.id))
        .bind(2, n.fireAt)
        .bind(3, n.message)
        .bind(4, n.sound)
        .run();
}

std::vector<SpooledNotification> NotificationSpool::query(Statement& st) const {
    std::vector<SpooledNotification> rows;
    try {
        while (st.step()) {
            rows.push_back({static_cast<int>(st.int64(0)), st.int64(1), st.text(2), st.text(3)});
        }
    } catch (...) {
        // step() resets after its own errors; this also covers a failure while storing a row. A
        // SELECT left unfinished would keep its read snapshot open.
        st.reset();
        throw;
    }
    st.reset();
    return rows;
}

std::vector<SpooledNotification> NotificationSpool::list() const {
    return query(*list_);
}

std::vector<SpooledNotification> NotificationSpool::due(std::int64_t now) const {
    due_->bind(1, now);
    return query(*due_);
}

// Takes up where due() stops: with rows at 90, 100 and 130 and now = 100, due() gives 90 and 100,
// next() gives 130.
std::optional<SpooledNotification> NotificationSpool::next(std::int64_t now) const {
    next_->bind(1, now);
    auto rows = query(*next_);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

bool NotificationSpool::remove(int id, std::int64_t fireAt) {
    // If id 7 was read with time 1000 and then re-posted for 2000, remove(7, 1000) matches no row
    // and returns false, and the new notification stays.
    remove_->bind(1, static_cast<std::int64_t>(id)).bind(2, fireAt).run();
    return sqlite3_changes(db_.handle()) > 0;
}

bool NotificationSpool::stillAtPath() const {
    struct stat st {};
    // An inode number is unique only within its device, so both are compared. A failed stat also
    // counts as moved.
    return ::stat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

std::int64_t NotificationSpool::generation() const {
    bool row = generation_->step();
    std::int64_t value = row ? generation_->int64(0) : 0;
    generation_->reset();
    return value;
}

}  // namespace host
