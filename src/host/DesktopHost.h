#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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
class DesktopHost : public HostActivity {
  public:
    // Opens dataDir/notifications.db. A damaged file is moved aside (".broken-<unix time>") and a
    // new spool started, since the app re-posts everything within half a minute anyway. When no
    // spool can be used at all the host works without notifications and spoolError() says why.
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
    // False once a write of the current re-posting failed; it is then rolled back at the end.
    bool repostingHealthy() const { return !failed_; }

  private:
    template <typename F>
    bool guarded(const char* what, F&& write);

    const stage::Clock& clock_;
    PictureServices* pictures_ = nullptr;
    std::string path_;
    std::unique_ptr<NotificationSpool> spool_;
    std::string spoolError_;
    bool failed_ = false;
    // The clock read once per re-posting, so that every delay of one re-posting counts from the
    // same second, as the scheduling computed them.
    std::optional<std::int64_t> repostingNow_;
};

// The version of this build, as the splash screen shows it.
const char* buildVersionText();

}  // namespace host
