#pragma once
// Alarm notifications on the freedesktop notification service, through libnotify.
//
// Summary: the app's name; body: the message as plain text (escaped when the server reads
// markup: it advertises "body-markup", or it is one known to parse markup regardless, such as
// dunst; so that a schedule message shows exactly as typed); the app's icon (as the icon and
// the "image-path" hint); urgency critical
// for an alarm, normal for a missed one; a "default" action that starts the app. The server's
// capabilities are asked at every notification (rings are rare and the server may have been
// replaced). No server: show() returns false, the problem is logged once, and every later
// notification tries again; when the session bus itself went away, over a new connection.

#include <gio/gio.h>
#include <glib.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "service/Outputs.h"

typedef struct _NotifyNotification NotifyNotification;

namespace service {

class DesktopNotifier final : public Notifier {
  public:
    static constexpr const char* kAppName = "Kiraru Alarm";

    // appCommand: the program the action starts ("kiraru" from PATH by default), run with
    // posix_spawn, no shell. icon: an image file path or a themed icon name.
    DesktopNotifier(std::string appCommand, std::string icon);
    ~DesktopNotifier() override;
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    bool show(const Alert& alert) override;

    // The icon for an asset tree: its "icons/kiraru.png" (absolute) when present, else the
    // themed name "kiraru".
    static std::string iconFor(const std::string& assetDir);

  private:
    static void onAction(NotifyNotification* n, char* action, gpointer self);
    static void onClosed(NotifyNotification* n, gpointer self);
    void openApp();
    void connect();
    void reconnectIfClosed();
    void forget(NotifyNotification* n);

    std::string appCommand_;
    std::string icon_;
    std::string iconUri_;  // file: URI of icon_ when it is a file
    bool failing_ = false;
    GDBusConnection* bus_ = nullptr;  // libnotify's session bus, watched for closing
    // Kept alive until closed so that their action can still reach us.
    std::vector<NotifyNotification*> live_;
};

}  // namespace service
