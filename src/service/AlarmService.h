#pragma once
// One pass of the alarm service over the spool: ring what is due, show what was missed,
// remove what has been dealt with, and tell when the next one is due.
//
// A row is removed only after it rang, so a crash in between rings it again rather than
// losing it. A row rings when at least the notification or the sound got out; when neither
// could (no notification service and no sound device), it stays and is tried again at the
// next pass until it counts as missed. Rows already rung are remembered for a while (fire
// time, message, sound): a re-posting the app committed just after the row was removed may
// bring it back, and it must not ring twice.

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "host/NotificationSpool.h"
#include "service/Outputs.h"

namespace service {

struct PassResult {
    int rung = 0;
    int missed = 0;
    int retry = 0;  // due but neither output worked: kept for the next pass
    std::optional<std::int64_t> nextFireAt;  // earliest row still ahead
    bool spoolOpen = false;
};

class AlarmService {
  public:
    // The spool is dataDir/notifications.db, opened (or created) at the first pass and
    // reopened whenever the file at that path is replaced. A damaged spool is logged once and
    // left alone (the app moves it aside and starts a new one at its next re-posting); the
    // service rings again from the new file.
    AlarmService(std::string dataDir, Notifier& notifier, Player& player);
    ~AlarmService();

    PassResult runPass(std::int64_t now);

    // The spool, when open (for status and tests).
    host::NotificationSpool* spool() { return spool_.get(); }
    const std::string& spoolPath() const { return path_; }

    // The body of the quiet notification for missed ones with one message: "Missed at 07:00:
    // message", or "Missed at 07:00 (3 times, until 07:18): message" (times with the date
    // when not today).
    static std::string missedBody(const std::string& message, std::int64_t first, std::int64_t last,
                                  int count, std::int64_t now);

  private:
    bool ensureSpool();
    // Logs a spool problem once until the spool works again; a damaged file is closed.
    void spoolProblem(const char* what, const host::SqliteError& e);
    void spoolHealthy();
    bool alreadyRung(const host::SpooledNotification& n) const;
    void remember(const host::SpooledNotification& n, std::int64_t now);
    void removeRow(const host::SpooledNotification& n);

    std::string dataDir_;
    std::string path_;
    Notifier& notifier_;
    Player& player_;
    std::unique_ptr<host::NotificationSpool> spool_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool spoolErrorLogged_ = false;
    bool damaged_ = false;  // the file dev_/ino_ was found damaged
    struct Rung {
        host::SpooledNotification row;
        std::int64_t at;
    };
    std::deque<Rung> rung_;
};

}  // namespace service
