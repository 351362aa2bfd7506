#pragma once
// Tells the user where a shared picture was saved, so they can attach it to their post: a
// desktop notification (libnotify) with the file's path and, where the notification server
// offers actions, "Show in folder", which opens the file's folder (the file manager's
// org.freedesktop.FileManager1.ShowItems, else `xdg-open FOLDER`, no shell).
//
// Runs on the host's loop thread, which also receives the action. Best effort: without a
// notification server the picture is saved all the same, and one log line says so.

#include <string>
#include <vector>

#include "host/pictures/HostLoop.h"

typedef struct _NotifyNotification NotifyNotification;

namespace host {

class SavedNotice {
  public:
    static constexpr const char* kAppName = "Kiraru Alarm";

    // `opener`: the program that opens a folder when the file manager does not answer.
    explicit SavedNotice(HostLoop& loop, std::string opener = "xdg-open");
    // Must be destroyed before the loop.
    ~SavedNotice();
    SavedNotice(const SavedNotice&) = delete;
    SavedNotice& operator=(const SavedNotice&) = delete;

    // Any thread; returns at once.
    void show(const std::string& savedPath, const std::string& serviceName);

  private:
    void showOnLoop(const std::string& savedPath, const std::string& serviceName);
    void openFolder(const std::string& savedPath);
    static void onAction(NotifyNotification* n, char* action, void* self);
    static void onClosed(NotifyNotification* n, void* self);

    HostLoop& loop_;
    std::string opener_;
    bool initialised_ = false;
    bool failing_ = false;
    std::vector<NotifyNotification*> live_;  // kept until closed, so their action still arrives
};

}  // namespace host
