#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Sqlite.h"

namespace host {

// One notification waiting to ring.
struct SpooledNotification {
    int id = 0;
    std::int64_t fireAt = 0;  // absolute Unix time in seconds
    std::string message;
    std::string sound;  // asset path of the sound to play
    bool operator==(const SpooledNotification&) const = default;
};

// The notifications the app has posted, kept in SQLite ("notifications.db" in the data
// directory) so that a separate alarm service can ring them while the app is closed. The app
// replaces the whole set in one transaction per re-posting; the service reads what is due and
// removes each row it has rung. Both may have the file open at once (WAL, busy timeout).
//
// Schema 1: notifications(id INTEGER PRIMARY KEY, fire_at, message, sound) with an index on
// fire_at, and meta(key, value) holding "generation", raised by every committed re-posting so a
// reader can tell that the set changed.
class NotificationSpool {
  public:
    static constexpr int kSchemaVersion = 1;
    static constexpr const char* kFileName = "notifications.db";

    // Opens or creates the spool file. Throws SqliteError when the file cannot be used (not a
    // database, a newer schema, no permission).
    explicit NotificationSpool(const std::filesystem::path& file);
    ~NotificationSpool();
    NotificationSpool(const NotificationSpool&) = delete;
    NotificationSpool& operator=(const NotificationSpool&) = delete;

    // --- writing, the app's side --------------------------------------------------------
    // Takes the write lock at once so the re-posting cannot fail half-way on a busy file.
    void begin();
    void commit();  // also raises the generation
    void rollback();
    bool inTransaction() const { return inTransaction_; }
    void clear();
    // Adds or replaces the notification with this id.
    void put(const SpooledNotification& n);

    // --- reading, the alarm service's side ----------------------------------------------
    std::vector<SpooledNotification> list() const;  // every row in id order
    // Rows with fire_at <= now, earliest first (ties by id).
    std::vector<SpooledNotification> due(std::int64_t now) const;
    // The earliest row still to ring after `now`.
    std::optional<SpooledNotification> next(std::int64_t now) const;
    // Removes the row only while it is still the notification that was read (same id and fire
    // time): a re-posting in between may have given the id to another notification.
    bool remove(int id, std::int64_t fireAt);
    std::int64_t generation() const;

    // False once the path no longer names the file this spool holds open: another process
    // moved a damaged file aside (and maybe started a new one there), or it was deleted. A
    // holder then closes this spool and opens the path again.
    bool stillAtPath() const;
    const std::string& path() const { return path_; }

  private:
    std::vector<SpooledNotification> query(Statement& st) const;

    std::string path_;
    Database db_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::unique_ptr<Statement> insert_, clear_, list_, due_, next_, remove_, generation_, bump_;
    bool inTransaction_ = false;
};

}  // namespace host
