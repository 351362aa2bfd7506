/*
 * Answers reads from a hash map and sends changes to a SQLite file behind it. Accesses outside a
 * batch first pass maybeRefresh(), which may reload the map after another connection's commit; the
 * setters then meet in write() and persist(). Result codes that mean damage go through
 * handleDamage() to reopen(), which swaps the connection and writes back what this process knew.
 * While no usable connection exists db_ is null, and the same calls work on the map alone. A
 * reload replaces the map, so pointers and iterators into it must be looked up again.
 */
#include "engine/storage/SettingsStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/storage/DataDir.h"
#include "engine/system/Clock.h"
#include "engine/system/Log.h"

namespace stage {
namespace {

// The destructor resets this when it points at the dying store, so current() then gives null and
// not a dangling pointer.
SettingsStore* gCurrent = nullptr;

// The value column has no declared type, so SQLite keeps what was bound: the text "12" stays text.
// The type column tells loadInto() how to read it.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " value NOT NULL)";

// A conflict replaces type and value together, so a key that changes type still has one row that
// agrees with itself.
constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// "settings.db" gives ".", "/settings.db" gives "/", and "/a/b.db" gives "/a".
std::string parentDir(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The outcome of one attempt to open the file.
enum class Attempt { Ok, Damaged, Unusable };

// Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xFF is 11, SQLITE_CORRUPT. Busy, full or I/O errors do not count as damage, so they never cause
// a file to be moved aside.
bool isDamageCode(int code) {
    int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// db is set only together with Attempt::Ok, and whoever receives it must close it. On the other
// outcomes the connection is already closed and reason says why.
struct Opened {
    Attempt attempt = Attempt::Unusable;
    sqlite3* db = nullptr;
    std::string reason;
};

// The reason arrives as an owned string because the text from sqlite3_errmsg() belongs to the
// connection closed here.
Opened fail(sqlite3* db, Attempt attempt, std::string reason) {
    if (db != nullptr) sqlite3_close_v2(db);
    return {attempt, nullptr, std::move(reason)};
}

// The message is copied before fail() closes the connection. A null db, as when SQLite could not
// allocate one, leaves only the general text for the code.
Opened failWith(sqlite3* db, int code, const char* what) {
    std::string reason =
        std::string(what) + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    return fail(db, isDamageCode(code) ? Attempt::Damaged : Attempt::Unusable, std::move(reason));
}

int execSimple(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Opens the file, switches to WAL with full sync (a committed write survives a
// crash or power cut), creates the table and checks the file is sound.
Opened openFile(const std::string& path) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed open can still hand back a connection, which failWith() reads the message from and
    // closes.
    if (rc != SQLITE_OK) return failWith(db, rc, "open");
    sqlite3_extended_result_codes(db, 1);
    // A lock held by another process is waited on for up to two seconds before a statement fails
    // as busy.
    sqlite3_busy_timeout(db, 2000);

    // journal_mode is the first statement that reads the file header, so a
    // file that is not a database fails here.
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    // SQLite answers with the mode now in force, so a refused switch is still a row, with another
    // text. The text must be compared before the finalize, which frees it. A refusal only logs a
    // warning.
    bool wal =
        rc == SQLITE_ROW &&
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "wal";
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return failWith(db, rc, "journal mode");
    if (!wal) logWarning("saved settings: %s could not switch to WAL", path.c_str());

    // This setting belongs to the connection and is not stored in the file, so each open has to
    // make it again.
    if ((rc = execSimple(db, "PRAGMA synchronous=FULL")) != SQLITE_OK)
        return failWith(db, rc, "sync");
    if ((rc = execSimple(db, kSchema)) != SQLITE_OK) return failWith(db, rc, "schema");

    // A sound file gives the single row "ok"; otherwise the first row describes a problem, which
    // is enough to decide. A step that fails is sorted by its code, while any other text counts as
    // damage.
    stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    std::string check;
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        check = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return failWith(db, rc, "integrity check");
    if (check != "ok") return fail(db, Attempt::Damaged, "integrity check: " + check);
    return {Attempt::Ok, db, {}};
}

// Moves the damaged file and its WAL companions out of the way, never over an
// earlier broken copy. Returns the new name, or empty when it could not move.
std::string keepAside(const std::string& path) {
    std::string base = path + ".broken-" + std::to_string(Clock::shared().now());
    std::string target = base;
    // If the base name is taken, ".1" is tried, then ".2" and so on.
    for (int n = 1; fileExists(target) && n < 1000; ++n) target = base + "." + std::to_string(n);
    // The main file moves first. If that fails, the companions are not touched and stay with the
    // database they belong to.
    if (std::rename(path.c_str(), target.c_str()) != 0) return {};
    // The companions get the new name plus their suffix, so SQLite still finds them beside the
    // kept copy.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string from = path + suffix;
        if (fileExists(from) && std::rename(from.c_str(), (target + suffix).c_str()) != 0) {
            // A stale WAL beside a new database would be replayed into it.
            std::remove(from.c_str());
        }
    }
    return target;
}

// SQLITE_STATIC makes SQLite keep the pointers without copying. The key and the text must
// therefore stay alive and unchanged until the statement has run and its bindings are cleared.
template <typename Value>
void bindUpsert(sqlite3_stmt* upsert, std::string_view key, const Value& value) {
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert, 2, static_cast<int>(value.type));
    if (value.type == SettingType::String) {
        sqlite3_bind_text(upsert, 3, value.text.data(), static_cast<int>(value.text.size()),
                          SQLITE_STATIC);
    } else {
        sqlite3_bind_int(upsert, 3, value.number);
    }
}

}  // namespace

const char* settingTypeName(SettingType type) {
    switch (type) {
        case SettingType::Int:
            return "int";
        case SettingType::Bool:
            return "bool";
        case SettingType::String:
            return "string";
    }
    return "?";
}

// path_ stays empty, and that is how persist() and remove() tell this store from one whose file
// could not be used: here a change without a file counts as success.
std::unique_ptr<SettingsStore> SettingsStore::inMemory() {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    store->openResult_ = OpenResult::MemoryOnly;
    return store;
}

// A store comes back on every path. Early returns leave db_ null and openResult_ at its initial
// MemoryOnly, so callers see a failure through openResult() or persistent().
std::unique_ptr<SettingsStore> SettingsStore::open(const std::string& path) {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    store->path_ = path;
    if (!makeDirectories(parentDir(path))) {
        logWarning("saved settings: cannot create the folder of %s; settings last until exit only",
                   path.c_str());
        return store;
    }

    Opened opened = openFile(path);
    if (opened.attempt == Attempt::Damaged) {
        std::string aside = keepAside(path);
        // With the damaged file still in place a second attempt would meet the same damage, so the
        // store stops here with no connection.
        if (aside.empty()) {
            logWarning(
                "saved settings: %s is damaged (%s) and could not be moved aside; "
                "it is left untouched and settings last until exit only",
                path.c_str(), opened.reason.c_str());
            return store;
        }
        logWarning("saved settings: %s is damaged (%s); kept it as %s and started from defaults",
                   path.c_str(), opened.reason.c_str(), aside.c_str());
        store->brokenPath_ = aside;
        // The path is free now, so this attempt creates a new file. If it fails too, the check
        // below leaves the store in memory.
        opened = openFile(path);
        if (opened.attempt == Attempt::Ok) store->openResult_ = OpenResult::Recovered;
    } else if (opened.attempt == Attempt::Ok) {
        store->openResult_ = OpenResult::Opened;
    }
    if (opened.attempt != Attempt::Ok) {
        logWarning("saved settings: cannot use %s (%s); settings last until exit only",
                   path.c_str(), opened.reason.c_str());
        return store;
    }
    // adopt() runs first because it gives the store ownership of the connection; closeDb() can
    // then release it even when a statement failed to prepare or the rows could not be read.
    if (!store->adopt(opened.db) || store->loadInto(&store->cache_) != SQLITE_DONE) {
        logWarning("saved settings: cannot read %s (%s); settings last until exit only",
                   path.c_str(), sqlite3_errmsg(opened.db));
        // The warning above reads its text from this connection, so closing comes after it. Rows
        // loaded before the error are dropped, which leaves the store empty and not half filled.
        store->closeDb();
        store->cache_.clear();
        store->openResult_ = OpenResult::MemoryOnly;
    }
    return store;
}

// Takes ownership of db even when it returns false; the caller then has to call closeDb().
bool SettingsStore::adopt(sqlite3* db) {
    db_ = db;
    // The persistent flag tells SQLite that these statements are kept for long and run many times.
    int rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(db, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &delete_, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v3(db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &version_,
                                nullptr);
    }
    if (rc == SQLITE_OK) {
        // The starting point for refreshNow(). Callers load the rows after this, so a commit that
        // lands in between shows up later as a difference and costs one reload instead of going
        // unnoticed.
        if (sqlite3_step(version_) == SQLITE_ROW) dataVersion_ = sqlite3_column_int64(version_, 0);
        sqlite3_reset(version_);
    }
    // Device and inode identify the file itself, so refreshNow() can notice that the same path now
    // leads to a different one.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    return rc == SQLITE_OK;
}

// Finalizing a null statement does nothing, so this also works after a partly failed adopt() and
// when called twice. batchDepth_ and the cache are left alone: Batch objects may still be alive,
// and reopen() still needs the values.
void SettingsStore::closeDb() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(version_);
    upsert_ = delete_ = version_ = nullptr;
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
    batchOpen_ = false;
}

// SQLITE_DONE means that the whole table was read. With another result *out may hold only some of
// the rows, so callers must not use it as a full copy.
int SettingsStore::loadInto(Cache* out) const {
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &select, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(select)) != SQLITE_ROW) break;
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        int type = sqlite3_column_int(select, 1);
        if (key == nullptr) continue;
        SettingValue value;
        if (type == static_cast<int>(SettingType::String)) {
            value.type = SettingType::String;
            const unsigned char* text = sqlite3_column_text(select, 2);
            // The length is asked for after the text, so it counts the bytes of the UTF-8 form,
            // and text with a zero byte inside is kept whole.
            value.text.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                              static_cast<size_t>(sqlite3_column_bytes(select, 2)));
        } else if (type == static_cast<int>(SettingType::Int) ||
                   type == static_cast<int>(SettingType::Bool)) {
            // Read as 64 bits so that a value out of range can be noticed. A 32-bit read would
            // keep only the low half and turn 4294967297 into 1.
            sqlite3_int64 v = sqlite3_column_int64(select, 2);
            if (v < std::numeric_limits<int32_t>::min() ||
                v > std::numeric_limits<int32_t>::max()) {
                logDebug("saved settings: %s holds %lld, outside 32 bits; ignored", key,
                         static_cast<long long>(v));
                continue;
            }
            value.type = static_cast<SettingType>(type);
            // Any nonzero Bool becomes 1, so it compares equal to what setBool(true) writes and
            // that write is skipped as unchanged.
            value.number =
                type == static_cast<int>(SettingType::Bool) ? (v != 0) : static_cast<int32_t>(v);
        } else {
            logDebug("saved settings: %s has unknown type %d; ignored", key, type);
            continue;
        }
        out->insert_or_assign(key, std::move(value));
    }
    sqlite3_finalize(select);
    return rc;
}

size_t SettingsStore::size() const {
    maybeRefresh();
    return cache_.size();
}

void SettingsStore::maybeRefresh() const {
    // Inside a batch the cache is not refreshed on access; beginBatch() has already checked.
    if (db_ == nullptr || batchDepth_ > 0) return;
    if (refreshInterval_.count() > 0) {
        // The coarse clock costs a few nanoseconds; its grain of a few milliseconds is plenty.
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        const std::int64_t now = static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
        // Zero means that no timed check has run yet. With the default of 15 ms, an access 10 ms
        // after the last check returns here and one after 20 ms goes on to look.
        if (lastCheckNs_ != 0 && now - lastCheckNs_ < refreshInterval_.count()) return;
        lastCheckNs_ = now;
    }
    // Refreshing changes no value the store holds, only how current its copy of them is.
    const_cast<SettingsStore*>(this)->refreshNow(true);
}

bool SettingsStore::refresh() {
    if (db_ == nullptr) return false;
    // While a batch transaction is open the file check is left out, because reopen() would begin
    // by rolling that transaction back.
    return refreshNow(!batchOpen_);
}

// The path is checked first because the connection keeps following the file it opened; its data
// version says nothing about another file that has taken the name.
bool SettingsStore::refreshNow(bool checkFile) {
    if (checkFile) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_) {
            reopen("was replaced by another process", {});
            return true;
        }
    }
    // The number changes when another connection commits, not through this connection's own
    // writes. It must be read before the reset, which ends the row, and the reset lets the
    // statement run again.
    const int rc = sqlite3_step(version_);
    const std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(version_, 0) : 0;
    sqlite3_reset(version_);
    if (rc != SQLITE_ROW) {
        if (!handleDamage(rc, "checking for changes", {})) {
            logDebug("saved settings: cannot check %s for changes (%s)", path_.c_str(),
                     sqlite3_errstr(rc));
        }
        return false;
    }
    if (version == dataVersion_) return false;
    dataVersion_ = version;
    return reload();
}

// Another connection committed: its values replace the cached ones, except the keys whose
// last write here failed (this session goes on with those).
bool SettingsStore::reload() {
    // Rows go into a separate map, so a read that fails halfway leaves cache_ as it was.
    Cache fresh;
    const int rc = loadInto(&fresh);
    if (rc != SQLITE_DONE) {
        if (!handleDamage(rc, "reloading", {})) {
            logWarning("saved settings: cannot reload %s (%s); keeping the values read before",
                       path_.c_str(), sqlite3_errstr(rc));
        }
        return false;
    }
    // If the file says 5 but saving 7 failed here, the cache goes on with 7. A key that has since
    // been removed from the cache is passed over.
    for (const std::string& key : unsaved_) {
        if (auto it = cache_.find(key); it != cache_.end()) fresh.insert_or_assign(key, it->second);
    }
    cache_ = std::move(fresh);
    return true;
}

// False means that the code is no damage and nothing was done, so the caller reports the error
// itself. True means that reopen() has run: db_ may now be null, and references into the cache are
// no longer valid.
bool SettingsStore::handleDamage(int rc, const char* what, std::string_view writing) {
    if (!isDamageCode(rc)) return false;
    logWarning("saved settings: %s is damaged (found while %s: %s)", path_.c_str(), what,
               sqlite3_errstr(rc));
    reopen(nullptr, writing);
    return true;
}

// Keeps what this process knows while the connection is exchanged: note the keys written here,
// close, open what is at the path, load it, then merge through writeBack(). If that fails, the old
// values live on in memory.
void SettingsStore::reopen(const char* why, std::string_view writing) {
    if (why != nullptr) logWarning("saved settings: %s %s; opening it again", path_.c_str(), why);
    // Remembered now because closeDb() clears the flag, and the end of this method needs it to
    // resume the batch.
    const bool inBatch = batchOpen_;
    if (inBatch) execSimple(db_, "ROLLBACK");
    closeDb();
    // Written here since they were last read: these win over what the file holds now.
    std::vector<std::string> mine = unsaved_;
    // The rollback undid these writes, so their keys join the ones that win over the file.
    if (inBatch) mine.insert(mine.end(), batchKeys_.begin(), batchKeys_.end());
    if (!writing.empty()) mine.emplace_back(writing);
    if (why == nullptr) {
        // Found damaged here: kept aside, as open() does.
        const std::string aside = keepAside(path_);
        if (!aside.empty()) {
            brokenPath_ = aside;
            logWarning(
                "saved settings: kept the damaged file as %s; a new one holds what this "
                "program knows",
                aside.c_str());
        }
    }
    Opened opened = openFile(path_);
    // Reached when the file that took the path is damaged as well. It gets one move aside and one
    // more attempt.
    if (opened.attempt == Attempt::Damaged) {
        const std::string aside = keepAside(path_);
        if (!aside.empty()) {
            brokenPath_ = aside;
            logWarning("saved settings: %s is damaged (%s); kept it as %s", path_.c_str(),
                       opened.reason.c_str(), aside.c_str());
            opened = openFile(path_);
        }
    }
    // The old values are set aside so that cache_ can take the file's rows; writeBack() needs both
    // maps to tell what is missing.
    Cache known = std::move(cache_);
    cache_.clear();
    // The order matters: adopt() gets a connection only after a good open, and the rows are read
    // only through an adopted one.
    if (opened.attempt != Attempt::Ok || !adopt(opened.db) || loadInto(&cache_) != SQLITE_DONE) {
        logWarning("saved settings: cannot use %s again; settings last until exit only",
                   path_.c_str());
        closeDb();
        cache_ = std::move(known);
        openResult_ = OpenResult::MemoryOnly;
        return;
    }
    // This has to come before the BEGIN below, since writeBack() runs its own transaction and
    // SQLite does not nest them.
    writeBack(known, mine);
    batchKeys_.clear();
    // The rest of the batch goes on in a new transaction. If it cannot begin, batchOpen_ stays
    // false and the next changed write of the batch tries again.
    if (inBatch && batchDepth_ > 0) batchOpen_ = execSimple(db_, "BEGIN IMMEDIATE") == SQLITE_OK;
}

// What the file lacks of what this process knew goes back in; so do the keys this process
// wrote last. The file's other values came from another process after the change and stay.
void SettingsStore::writeBack(const Cache& known, const std::vector<std::string>& mine) {
    std::vector<const Cache::value_type*> back;
    for (const auto& entry : known) {
        const bool own = std::find(mine.begin(), mine.end(), entry.first) != mine.end();
        if (own || cache_.find(entry.first) == cache_.end()) back.push_back(&entry);
    }
    if (back.empty()) return;
    // reopen() has already copied the earlier failures into mine, so the list can start afresh and
    // collect only what fails now.
    unsaved_.clear();
    // Without the transaction the loop still works, with each row committed on its own.
    const bool begun = execSimple(db_, "BEGIN IMMEDIATE") == SQLITE_OK;
    for (const auto* entry : back) {
        cache_.insert_or_assign(entry->first, entry->second);
        bindUpsert(upsert_, entry->first, entry->second);
        const int rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        if (rc != SQLITE_DONE) unsaved_.push_back(entry->first);
    }
    // A failed commit saves none of the rows, including those whose step succeeded, so the list is
    // rebuilt from all of them.
    if (begun && execSimple(db_, "COMMIT") != SQLITE_OK) {
        execSimple(db_, "ROLLBACK");
        unsaved_.clear();
        for (const auto* entry : back) unsaved_.push_back(entry->first);
    }
    if (!unsaved_.empty()) {
        logWarning(
            "saved settings: %zu values could not be written back into %s; retried by the "
            "next write",
            unsaved_.size(), path_.c_str());
    }
    // The version moved by this process's own commit is not another process's change.
    if (sqlite3_step(version_) == SQLITE_ROW) dataVersion_ = sqlite3_column_int64(version_, 0);
    sqlite3_reset(version_);
}

SettingsStore::~SettingsStore() {
    if (gCurrent == this) gCurrent = nullptr;
    closeDb();
}

const SettingValue* SettingsStore::find(std::string_view key) const {
    maybeRefresh();
    // KeyHash is transparent, so the lookup takes the view as it is and builds no string.
    auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : &it->second;
}

bool SettingsStore::has(std::string_view key) const {
    return find(key) != nullptr;
}

// Shared by the typed getters: null stands for both an absent key and a type mismatch, and the
// getter then gives its default. Nothing is converted, so an Int 1 read as a bool gives the
// default, not true.
const SettingValue* SettingsStore::typed(std::string_view key, SettingType type) const {
    const SettingValue* v = find(key);
    if (v == nullptr) return nullptr;
    if (v->type != type) {
        // The key view need not end in a zero byte, so its length is passed along.
        logDebug("saved settings: %.*s is %s, read as %s; using the default",
                 static_cast<int>(key.size()), key.data(), settingTypeName(v->type),
                 settingTypeName(type));
        return nullptr;
    }
    return v;
}

int32_t SettingsStore::getInt(std::string_view key, int32_t defaultValue) const {
    const SettingValue* v = typed(key, SettingType::Int);
    return v != nullptr ? v->number : defaultValue;
}

bool SettingsStore::getBool(std::string_view key, bool defaultValue) const {
    const SettingValue* v = typed(key, SettingType::Bool);
    return v != nullptr ? v->number != 0 : defaultValue;
}

std::string SettingsStore::getString(std::string_view key, std::string_view defaultValue) const {
    const SettingValue* v = typed(key, SettingType::String);
    return v != nullptr ? v->text : std::string(defaultValue);
}

bool SettingsStore::setInt(std::string_view key, int32_t value) {
    return write(key, SettingValue{SettingType::Int, value, {}});
}

bool SettingsStore::setBool(std::string_view key, bool value) {
    return write(key, SettingValue{SettingType::Bool, value ? 1 : 0, {}});
}

bool SettingsStore::setString(std::string_view key, std::string_view value) {
    return write(key, SettingValue{SettingType::String, 0, std::string(value)});
}

// The cache takes the new value before persist() runs, so later reads see it even when saving
// fails.
bool SettingsStore::write(std::string_view key, SettingValue value) {
    maybeRefresh();
    auto it = cache_.find(key);
    if (batchDepth_ > 0 && !batchOpen_ && db_ != nullptr &&
        (it == cache_.end() || !(it->second == value))) {
        // Begun at the first change, so a batch of unchanged writes stays free. Another
        // process may have written since the batch began: look once more under the lock.
        batchOpen_ = execSimple(db_, "BEGIN IMMEDIATE") == SQLITE_OK;
        if (!batchOpen_) {
            logWarning("saved settings: cannot begin a batch (%s); saving one by one",
                       sqlite3_errmsg(db_));
        } else if (refreshNow(false)) {
            // The reload replaced the map, so the earlier iterator no longer points into it. The
            // fresh value may also equal the new one, which makes the write unnecessary.
            it = cache_.find(key);
        }
    }
    if (it != cache_.end()) {
        if (it->second == value) {
            // Unchanged: no I/O at all, unless this key's last save failed.
            if (unsaved_.empty()) return true;
            if (std::find(unsaved_.begin(), unsaved_.end(), key) == unsaved_.end()) return true;
        }
        if (it->second.type != value.type) {
            logDebug("saved settings: %.*s changes type from %s to %s",
                     static_cast<int>(key.size()), key.data(), settingTypeName(it->second.type),
                     settingTypeName(value.type));
        }
        it->second = std::move(value);
    } else {
        it = cache_.emplace(std::string(key), std::move(value)).first;
    }
    // Passes the cached key and value, not the caller's, because they stay in place while SQLite
    // holds pointers to them.
    return persist(it->first, it->second);
}

bool SettingsStore::persist(std::string_view key, const SettingValue& value) {
    if (db_ == nullptr) return path_.empty();  // an in-memory store by design is never "failing"
    // Noted before the statement runs, so a reopen during this very save already counts the key
    // among the batch's own.
    if (batchOpen_) batchKeys_.emplace_back(key);
    bindUpsert(upsert_, key, value);
    int rc = sqlite3_step(upsert_);
    // The reset makes the statement ready for its next use; clearing the bindings drops the
    // pointers into the cache entry, which may later change or go away.
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE && isDamageCode(rc)) {
        // The cache, this value included, is written back into the new file (`key` points
        // into the cache, which that replaces).
        const std::string saving(key);
        handleDamage(rc, "saving", saving);
        // Saved means that a file is open again and writeBack() did not list this key among its
        // failures.
        return db_ != nullptr &&
               std::find(unsaved_.begin(), unsaved_.end(), saving) == unsaved_.end();
    }
    auto pending = std::find(unsaved_.begin(), unsaved_.end(), key);
    if (rc != SQLITE_DONE) {
        logWarning("saved settings: could not save %.*s (%s)", static_cast<int>(key.size()),
                   key.data(), sqlite3_errmsg(db_));
        if (pending == unsaved_.end()) unsaved_.emplace_back(key);
        return false;
    }
    // A success settles an earlier failure of this key. Inside a batch it is provisional:
    // endBatch() lists the key again if the commit fails.
    if (pending != unsaved_.end()) unsaved_.erase(pending);
    return true;
}

// Removing an absent key succeeds without running a statement.
bool SettingsStore::remove(std::string_view key) {
    maybeRefresh();
    auto it = cache_.find(key);
    if (it == cache_.end()) return true;
    // Erased before the DELETE runs, so that a reopen caused by damage has no value left to write
    // back.
    cache_.erase(it);
    if (db_ == nullptr) return path_.empty();
    sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(delete_);
    sqlite3_reset(delete_);
    sqlite3_clear_bindings(delete_);
    if (rc != SQLITE_DONE && handleDamage(rc, "removing", {})) {
        // Written back without it: the cache no longer held the key.
        return db_ != nullptr;
    }
    if (rc != SQLITE_DONE) {
        logWarning("saved settings: could not remove %.*s (%s)", static_cast<int>(key.size()),
                   key.data(), sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

// Only the outermost batch checks the file, before the depth rises. No transaction begins here;
// write() does that at the first change.
void SettingsStore::beginBatch() {
    if (batchDepth_ == 0 && db_ != nullptr) refreshNow(true);
    ++batchDepth_;
}

bool SettingsStore::endBatch() {
    // The tests run in order. Depth 0 returns without counting down, depth 2 becomes 1 and
    // returns, and depth 1 becomes 0 and goes on to the commit, if a transaction was begun.
    if (batchDepth_ == 0 || --batchDepth_ > 0 || !batchOpen_) return true;
    const int rc = execSimple(db_, "COMMIT");
    if (rc != SQLITE_OK && isDamageCode(rc)) {
        // reopen() rolls back and writes the whole cache into the new file.
        handleDamage(rc, "saving a batch", {});
        batchOpen_ = false;
        batchKeys_.clear();
        return db_ != nullptr;
    }
    batchOpen_ = false;
    bool ok = rc == SQLITE_OK;
    if (!ok) {
        logWarning("saved settings: could not commit a batch of %zu writes (%s)", batchKeys_.size(),
                   sqlite3_errmsg(db_));
        // A failed COMMIT can leave the transaction open, and later writes would then land inside
        // it. If SQLite has already ended it, this statement merely fails and its result is
        // ignored.
        execSimple(db_, "ROLLBACK");
        // The cache still holds the batch's values. Listing their keys makes write() save an equal
        // value again instead of skipping it as unchanged. A key written twice in the batch is
        // listed once.
        for (std::string& key : batchKeys_) {
            if (std::find(unsaved_.begin(), unsaved_.end(), key) == unsaved_.end()) {
                unsaved_.push_back(std::move(key));
            }
        }
    }
    batchKeys_.clear();
    return ok;
}

// Returns copies, so the list stays valid when a later access reloads the cache. It is sorted
// because a hash map has no useful order.
std::vector<SettingEntry> SettingsStore::entries() const {
    maybeRefresh();
    std::vector<SettingEntry> out;
    out.reserve(cache_.size());
    for (const auto& [key, value] : cache_) out.push_back({key, value});
    std::sort(out.begin(), out.end(),
              [](const SettingEntry& a, const SettingEntry& b) { return a.key < b.key; });
    return out;
}

SettingsStore* SettingsStore::current() {
    return gCurrent;
}
void SettingsStore::setCurrent(SettingsStore* store) {
    gCurrent = store;
}

}  // namespace stage
