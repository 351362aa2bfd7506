#include "engine/storage/SettingsStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/storage/DataDir.h"
#include "engine/system/Clock.h"
#include "engine/system/Log.h"

namespace stage {
namespace {

SettingsStore* gCurrent = nullptr;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " value NOT NULL)";

constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string parentDir(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The outcome of one attempt to open the file.
enum class Attempt { Ok, Damaged, Unusable };

bool isDamageCode(int code) {
    int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

struct Opened {
    Attempt attempt = Attempt::Unusable;
    sqlite3* db = nullptr;
    std::string reason;
};

Opened fail(sqlite3* db, Attempt attempt, std::string reason) {
    if (db != nullptr) sqlite3_close_v2(db);
    return {attempt, nullptr, std::move(reason)};
}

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
    if (rc != SQLITE_OK) return failWith(db, rc, "open");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);

    // journal_mode is the first statement that reads the file header, so a
    // file that is not a database fails here.
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    bool wal =
        rc == SQLITE_ROW &&
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "wal";
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return failWith(db, rc, "journal mode");
    if (!wal) logWarning("saved settings: %s could not switch to WAL", path.c_str());

    if ((rc = execSimple(db, "PRAGMA synchronous=FULL")) != SQLITE_OK)
        return failWith(db, rc, "sync");
    if ((rc = execSimple(db, kSchema)) != SQLITE_OK) return failWith(db, rc, "schema");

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
    for (int n = 1; fileExists(target) && n < 1000; ++n) target = base + "." + std::to_string(n);
    if (std::rename(path.c_str(), target.c_str()) != 0) return {};
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string from = path + suffix;
        if (fileExists(from) && std::rename(from.c_str(), (target + suffix).c_str()) != 0) {
            // A stale WAL beside a new database would be replayed into it.
            std::remove(from.c_str());
        }
    }
    return target;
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

std::unique_ptr<SettingsStore> SettingsStore::inMemory() {
    std::unique_ptr<SettingsStore> store(new SettingsStore());
    store->openResult_ = OpenResult::MemoryOnly;
    return store;
}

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

    sqlite3* db = opened.db;
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &select, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(select)) != SQLITE_ROW) break;
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        int type = sqlite3_column_int(select, 1);
        if (key == nullptr) continue;
        SettingValue value;
        if (type == static_cast<int>(SettingType::String)) {
            value.type = SettingType::String;
            const unsigned char* text = sqlite3_column_text(select, 2);
            value.text.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                              static_cast<size_t>(sqlite3_column_bytes(select, 2)));
        } else if (type == static_cast<int>(SettingType::Int) ||
                   type == static_cast<int>(SettingType::Bool)) {
            sqlite3_int64 v = sqlite3_column_int64(select, 2);
            if (v < std::numeric_limits<int32_t>::min() ||
                v > std::numeric_limits<int32_t>::max()) {
                logDebug("saved settings: %s holds %lld, outside 32 bits; ignored", key,
                         static_cast<long long>(v));
                continue;
            }
            value.type = static_cast<SettingType>(type);
            value.number =
                type == static_cast<int>(SettingType::Bool) ? (v != 0) : static_cast<int32_t>(v);
        } else {
            logDebug("saved settings: %s has unknown type %d; ignored", key, type);
            continue;
        }
        store->cache_.insert_or_assign(key, std::move(value));
    }
    sqlite3_finalize(select);
    if (rc == SQLITE_DONE) {
        rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &store->upsert_,
                                nullptr);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v3(db, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &store->delete_,
                                nullptr);
    }
    if (rc != SQLITE_OK) {
        logWarning("saved settings: cannot read %s (%s); settings last until exit only",
                   path.c_str(), sqlite3_errmsg(db));
        sqlite3_finalize(store->upsert_);
        sqlite3_finalize(store->delete_);
        store->upsert_ = store->delete_ = nullptr;
        store->cache_.clear();
        sqlite3_close_v2(db);
        store->openResult_ = OpenResult::MemoryOnly;
        return store;
    }
    store->db_ = db;
    return store;
}

SettingsStore::~SettingsStore() {
    if (gCurrent == this) gCurrent = nullptr;
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

const SettingValue* SettingsStore::find(std::string_view key) const {
    auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : &it->second;
}

bool SettingsStore::has(std::string_view key) const {
    return find(key) != nullptr;
}

const SettingValue* SettingsStore::typed(std::string_view key, SettingType type) const {
    const SettingValue* v = find(key);
    if (v == nullptr) return nullptr;
    if (v->type != type) {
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

bool SettingsStore::write(std::string_view key, SettingValue value) {
    auto it = cache_.find(key);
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
    return persist(it->first, it->second);
}

bool SettingsStore::persist(std::string_view key, const SettingValue& value) {
    if (db_ == nullptr) return path_.empty();  // an in-memory store by design is never "failing"
    if (batchDepth_ > 0) {
        if (!batchOpen_) {
            // Begun at the first change, so a batch of unchanged writes stays free.
            batchOpen_ = execSimple(db_, "BEGIN IMMEDIATE") == SQLITE_OK;
            if (!batchOpen_) {
                logWarning("saved settings: cannot begin a batch (%s); saving one by one",
                           sqlite3_errmsg(db_));
            }
        }
        if (batchOpen_) batchKeys_.emplace_back(key);
    }
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(value.type));
    if (value.type == SettingType::String) {
        sqlite3_bind_text(upsert_, 3, value.text.data(), static_cast<int>(value.text.size()),
                          SQLITE_STATIC);
    } else {
        sqlite3_bind_int(upsert_, 3, value.number);
    }
    int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    auto pending = std::find(unsaved_.begin(), unsaved_.end(), key);
    if (rc != SQLITE_DONE) {
        logWarning("saved settings: could not save %.*s (%s)", static_cast<int>(key.size()),
                   key.data(), sqlite3_errmsg(db_));
        if (pending == unsaved_.end()) unsaved_.emplace_back(key);
        return false;
    }
    if (pending != unsaved_.end()) unsaved_.erase(pending);
    return true;
}

bool SettingsStore::remove(std::string_view key) {
    auto it = cache_.find(key);
    if (it == cache_.end()) return true;
    cache_.erase(it);
    if (db_ == nullptr) return path_.empty();
    sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(delete_);
    sqlite3_reset(delete_);
    sqlite3_clear_bindings(delete_);
    if (rc != SQLITE_DONE) {
        logWarning("saved settings: could not remove %.*s (%s)", static_cast<int>(key.size()),
                   key.data(), sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

bool SettingsStore::endBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0 || !batchOpen_) return true;
    batchOpen_ = false;
    bool ok = execSimple(db_, "COMMIT") == SQLITE_OK;
    if (!ok) {
        logWarning("saved settings: could not commit a batch of %zu writes (%s)", batchKeys_.size(),
                   sqlite3_errmsg(db_));
        execSimple(db_, "ROLLBACK");
        for (std::string& key : batchKeys_) {
            if (std::find(unsaved_.begin(), unsaved_.end(), key) == unsaved_.end()) {
                unsaved_.push_back(std::move(key));
            }
        }
    }
    batchKeys_.clear();
    return ok;
}

std::vector<SettingEntry> SettingsStore::entries() const {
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
