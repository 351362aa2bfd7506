#pragma once
// The desktop host's own thread: a GLib main loop on a context of its own, where the file
// chooser's answers and the notifications' actions arrive. Nothing here touches the scene;
// what the app must do with an answer it queues to its main thread itself.

#include <functional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace host {

class HostLoop {
  public:
    HostLoop();
    // Stops the loop and joins the thread; tasks not run yet are dropped.
    ~HostLoop();
    HostLoop(const HostLoop&) = delete;
    HostLoop& operator=(const HostLoop&) = delete;

    // Runs `task` on the loop's thread (thread-safe).
    void post(std::function<void()> task);
    GMainContext* context() const { return context_; }

  private:
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
};

}  // namespace host
