#pragma once
// The saved settings: the app's persistent key-value store.
//
// One flat namespace of string keys, each holding a 32-bit integer, a boolean
// or a string. Backed by SQLite (WAL, one row per key with its type) with every
// row cached in memory:
//   - a read is a hash lookup, no I/O;
//   - a write of the value already stored does no I/O (screens write the same
//     keys every frame);
//   - a write that changes a value is committed (fsync'd) before it returns.
// Other processes (the app, kiraru-ctl) write the same file, so the cache
// follows the file: at most once per refresh interval (about a
// frame) an access checks whether another connection committed (SQLite's
// data_version) and whether the path still names the file held open (another
// process may have moved a damaged file aside and started a new one); the
// cache is then reloaded. A Batch checks once at its start.
// A damaged file found at any statement is handled as at opening: kept aside
// and replaced by a new file, into which the cache (what this process knows)
// is written back.
// A read of an absent key returns the caller's default and creates nothing. A
// read with another type than the key holds returns the default and logs a
// debug line; a write with another type replaces the key's type and value.
//
// Not thread-safe: the app uses it from the main thread only.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace stage {

enum class SettingType : int { Int = 0, Bool = 1, String = 2 };

const char* settingTypeName(SettingType type);  // "int", "bool", "string"

struct SettingValue {
    SettingType type = SettingType::Int;
    int32_t number = 0;  // Int value, or 0/1 for Bool
    std::string text;    // String value

    bool operator==(const SettingValue&) const = default;
};

struct SettingEntry {
    std::string key;
    SettingValue value;
};

class SettingsStore {
  public:
    // What open() found.
    enum class OpenResult {
        Opened,      // the file was there and healthy, or was created
        Recovered,   // the file was damaged: kept aside, started from defaults
        MemoryOnly,  // no file could be used: values live until exit only
    };

    // Opens or creates the database file at `path` (its folder is created).
    // A damaged file is renamed to path + ".broken-<unix time>" (with its -wal
    // and -shm companions) and a warning is logged; the store then starts
    // empty. When no file can be used at all the store works in memory and
    // says so. Never throws.
    static std::unique_ptr<SettingsStore> open(const std::string& path);

    // A store that never touches disk (tests, tools' dry runs).
    static std::unique_ptr<SettingsStore> inMemory();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
    bool getBool(std::string_view key, bool defaultValue = false) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;

    // Each returns false when the value could not be made durable (the
    // in-memory value is updated all the same, and a warning is logged).
    bool setInt(std::string_view key, int32_t value);
    bool setBool(std::string_view key, bool value);
    bool setString(std::string_view key, std::string_view value);

    bool has(std::string_view key) const;
    // nullptr when absent. Valid until the next access: one may reload the cache.
    const SettingValue* find(std::string_view key) const;
    bool remove(std::string_view key);

    // Groups writes into one commit, for operations that write many keys at
    // once (the voice list import). Writes made while a Batch lives are
    // durable when the outermost Batch ends; unchanged writes still do no I/O
    // and a batch with no changes takes no lock and writes nothing.
    class Batch {
      public:
        explicit Batch(SettingsStore& store) : store_(store) { store_.beginBatch(); }
        ~Batch() { store_.endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        SettingsStore& store_;
    };

    // Every stored key, sorted by key.
    std::vector<SettingEntry> entries() const;
    size_t size() const;

    // Checks now for writes by other processes and a replaced file, reloading
    // the cache when either happened; returns whether it reloaded. Accesses do
    // this by themselves at most once per refresh interval.
    bool refresh();
    // 0 checks at every access. Default: kRefreshInterval.
    void setRefreshInterval(std::chrono::nanoseconds interval) { refreshInterval_ = interval; }
    static constexpr std::chrono::milliseconds kRefreshInterval{15};

    OpenResult openResult() const { return openResult_; }
    bool persistent() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }
    // Where the last damaged file was moved to (at opening: Recovered; or later).
    const std::string& brokenPath() const { return brokenPath_; }

    // The process-wide store the static helpers (VoiceManager, the care model,
    // the screens) read and write. Set by the app or tool at start; not owned.
    static SettingsStore* current();
    static void setCurrent(SettingsStore* store);

  private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    using Cache = std::unordered_map<std::string, SettingValue, KeyHash, std::equal_to<>>;

    SettingsStore() = default;
    bool write(std::string_view key, SettingValue value);
    bool persist(std::string_view key, const SettingValue& value);
    const SettingValue* typed(std::string_view key, SettingType type) const;

    void beginBatch();
    bool endBatch();

    // The connection's life: adopt a freshly opened file, close it.
    bool adopt(sqlite3* db);
    void closeDb();
    // Reads every row of the open file into *out; the SQLite result code.
    int loadInto(Cache* out) const;
    void maybeRefresh() const;
    bool refreshNow(bool checkFile);
    bool reload();
    // The file at path_ changed under this store (damaged, or replaced by another process):
    // open what is there now (a damaged file kept aside) and write back what it lacks.
    // `why` null: found damaged here (kept aside first). `writing`: the key being saved.
    void reopen(const char* why, std::string_view writing);
    bool handleDamage(int rc, const char* what, std::string_view writing);
    void writeBack(const Cache& known, const std::vector<std::string>& mine);

    sqlite3* db_ = nullptr;
    int batchDepth_ = 0;
    bool batchOpen_ = false;              // a transaction was begun for the batch
    std::vector<std::string> batchKeys_;  // keys changed inside it
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* version_ = nullptr;  // PRAGMA data_version
    Cache cache_;
    std::int64_t dataVersion_ = 0;
    dev_t dev_ = 0;  // the file held open
    ino_t ino_ = 0;
    std::chrono::nanoseconds refreshInterval_ = kRefreshInterval;
    mutable std::int64_t lastCheckNs_ = 0;
    std::vector<std::string> unsaved_;  // keys whose last write failed; retried on the next write
    std::string path_;
    std::string brokenPath_;
    OpenResult openResult_ = OpenResult::MemoryOnly;
};

}  // namespace stage
