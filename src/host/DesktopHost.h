#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/HostActivity.h"
#include "engine/system/Clock.h"
#include "host/NotificationSpool.h"
#include "host/PictureServices.h"

namespace host {

// The host on the Linux desktop. Notifications go to the spool in the data directory, where the
// alarm service rings them; a re-posting replaces the spool in one transaction, so the previous
// set stays whole when the process dies in the middle or the disk fails. The version text is the
// version of this build. Picking, saving and sharing pictures go to the picture services the
// app installs (setPictureServices); without them those calls report the method as missing.
//
// A damaged spool (found at opening or by any later statement) is moved aside
// (".broken-<unix time>", its bytes kept) and a new one started; a re-posting that met the
// damage is then applied once more, whole, to the new spool, so no notification of it is lost.
// Before each re-posting the host checks that the path still names the file it holds open:
// another process may have moved it aside, and writing a file nobody reads would lose alarms.
class DesktopHost : public HostActivity {
  public:
    // Opens dataDir/notifications.db. When no spool can be used at all the host works without
    // notifications, spoolError() says why, and each re-posting tries to open it again.
    // `clock` turns a notification's delay into its fire time and must outlive the host.
    DesktopHost(const std::string& dataDir, const stage::Clock& clock);
    ~DesktopHost() override;

    void beginReposting() override;
    void commitReposting() override;
    void abortReposting() override;
    bool cancelLocalNotification() override;
    bool showLocalNotification(const std::string& message, int delaySeconds, int id,
                               const std::string& soundPath) override;
    std::optional<std::string> getVersionNo() override;
    bool C2JavaEvent() override;
    bool postTweet(const std::string& text, const std::string& path) override;
    bool line(const std::string& text, const std::string& path) override;
    bool facebook(const std::string& text, const std::string& path) override;
    bool saveGallery(const std::string& text, const std::string& path) override;

    // Not owned; must outlive the host or be cleared (nullptr) first.
    void setPictureServices(PictureServices* services) { pictures_ = services; }

    NotificationSpool* spool() { return spool_.get(); }
    const std::string& spoolError() const { return spoolError_; }
    const std::string& spoolPath() const { return path_; }
    // Why the last re-posting was not saved (the previous set then stays and the next
    // re-posting tries again); empty when it was.
    const std::string& repostingError() const { return repostingError_; }

    // The spool's rows / generation for tools. Nullopt, with *error set, when it cannot be
    // read; a damaged spool is moved aside on the way (the next re-posting fills the new one).
    std::optional<std::vector<SpooledNotification>> listSpool(std::string* error);
    std::optional<std::int64_t> spoolGeneration(std::string* error);

  private:
    // One step of the current re-posting, kept so the whole re-posting can be applied again to
    // a new spool.
    struct Step {
        bool clear = false;
        SpooledNotification post;
    };

    void openSpool();
    void reopenIfMoved();
    bool recoverFromDamage(const SqliteError& e);
    void apply(const Step& step);
    bool replay();
    void record(const char* what, Step step);
    void fail(const char* what, const std::string& why);

    const stage::Clock& clock_;
    PictureServices* pictures_ = nullptr;
    std::string path_;
    std::unique_ptr<NotificationSpool> spool_;
    std::string spoolError_;
    std::string repostingError_;
    bool reposting_ = false;
    bool failed_ = false;     // a step of the current re-posting failed: roll back at the end
    bool recovered_ = false;  // the current re-posting has had its one new spool
    std::vector<Step> steps_;
    // The clock read once per re-posting, so that every delay of one re-posting counts from the
    // same second, as the scheduling computed them.
    std::optional<std::int64_t> repostingNow_;
};

// The version of this build, as the splash screen shows it.
const char* buildVersionText();

// Moves a damaged SQLite file and its -wal / -shm companions to path + ".broken-<now>" (a
// number added when that name is taken), never over an earlier copy. Returns the new name, or
// empty when the file could not be moved.
std::string moveDamagedAside(const std::string& path, std::int64_t now);

}  // namespace host
