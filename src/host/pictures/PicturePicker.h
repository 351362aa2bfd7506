#pragma once
// Lets the user pick a picture with the desktop's own file chooser: the freedesktop portal's
// org.freedesktop.portal.FileChooser.OpenFile through libportal (so it works inside sandboxed
// installs too), filtered to the pictures the app reads. Where no portal answers, it runs
// `zenity --file-selection` instead (argument vector, no shell); where neither exists, it logs
// one line and nothing happens. Cancelling picks nothing.
//
// Everything runs on the host's loop thread; the chosen path is handed to `answer` there.
// One pick at a time: asking again while the chooser is open does nothing.

#include <atomic>
#include <functional>
#include <string>

#include "host/pictures/HostLoop.h"

typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _XdpPortal XdpPortal;
typedef struct _GCancellable GCancellable;
typedef struct _GSubprocess GSubprocess;

namespace host {

class PicturePicker {
  public:
    using Answer = std::function<void(const std::string& path)>;
    using Log = std::function<void(const std::string& line)>;

    // `zenity`: the fallback program (name on PATH or a path). `log` defaults to the engine log.
    PicturePicker(HostLoop& loop, Answer answer, std::string zenity = "zenity", Log log = {});
    // Must be destroyed before the loop.
    ~PicturePicker();
    PicturePicker(const PicturePicker&) = delete;
    PicturePicker& operator=(const PicturePicker&) = delete;

    // Any thread; returns at once.
    void pick();
    bool isOpen() const { return open_; }

    // The patterns and types the chooser offers.
    static constexpr const char* kPatterns[] = {"*.png", "*.PNG",  "*.jpg",
                                                "*.JPG", "*.jpeg", "*.JPEG"};

  private:
    // One asynchronous call's tie back to the picker, cut when the picker goes first.
    struct Pending {
        PicturePicker* picker;
    };

    void start();
    void askPortal();
    static void onPortalAnswer(GObject* source, GAsyncResult* result, void* self);
    void askZenity();
    static void onZenityAnswer(GObject* source, GAsyncResult* result, void* self);
    void finish(const std::string& path);
    void log(const std::string& line) const;

    HostLoop& loop_;
    Answer answer_;
    std::string zenity_;
    Log log_;
    std::atomic<bool> open_{false};
    XdpPortal* portal_ = nullptr;  // loop thread only
    GCancellable* cancellable_ = nullptr;
    GSubprocess* zenityChild_ = nullptr;
    Pending* pending_ = nullptr;
    std::string portalProblem_;  // why the portal did not answer, for the one log line
};

}  // namespace host
