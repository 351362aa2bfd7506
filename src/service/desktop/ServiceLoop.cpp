/*
 * Drives the alarm service from one GLib main loop on one thread. Timer, inotify and SIGHUP
 * callbacks all lead to wake(), which runs a pass over the spool and arms a single timer for the
 * next one. A second timer runs only while the player holds its device, so that the device gets
 * closed. The stop signals just quit the loop, after which run() returns and the destructor
 * removes the sources that are left.
 */
#include "service/desktop/ServiceLoop.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <csignal>
#include <ctime>

#include "service/AlarmService.h"
#include "service/ServiceLog.h"
#include "service/SpoolWatcher.h"
#include "service/desktop/DesktopNotifier.h"
#include "service/desktop/MixerPlayer.h"

namespace service {

namespace {
constexpr guint kSoundPollMs = 200;

class Loop {
  public:
    explicit Loop(const LoopOptions& o)
        : options_(o),
          notifier_(o.appCommand, DesktopNotifier::iconFor(o.assetDir)),
          service_(o.dataDir, notifier_, player_),
          watcher_(o.dataDir),
          loop_(g_main_loop_new(nullptr, FALSE)) {}

    // The sources carry a pointer to this object, so they go before the members do. An id of 0
    // means no such source is pending.
    ~Loop() {
        if (timer_ != 0) g_source_remove(timer_);
        if (soundTimer_ != 0) g_source_remove(soundTimer_);
        if (watch_ != 0) g_source_remove(watch_);
        for (guint s : signals_) g_source_remove(s);
        g_main_loop_unref(loop_);
    }

    int run() {
        if (watcher_.fd() >= 0) {
            watch_ = g_unix_fd_add(watcher_.fd(), G_IO_IN, &Loop::onInotify, this);
        } else {
            logProblem("inotify unavailable; looking at the spool every %d ms",
                       options_.checkIntervalMs);
        }
        signals_.push_back(g_unix_signal_add(SIGTERM, &Loop::onStop, this));
        signals_.push_back(g_unix_signal_add(SIGINT, &Loop::onStop, this));
        signals_.push_back(g_unix_signal_add(SIGHUP, &Loop::onHangup, this));
        logInfo("watching %s (assets %s)", service_.spoolPath().c_str(), options_.assetDir.c_str());
        // The first pass runs before the loop starts and also arms the timer that later passes
        // depend on.
        wake();
        g_main_loop_run(loop_);
        logInfo("stopped");
        return 0;
    }

  private:
    std::int64_t nowMs() const {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return (static_cast<std::int64_t>(ts.tv_sec) + options_.clockOffset) * 1000 +
               ts.tv_nsec / 1000000;
    }

    // One pass, then sleep until the next fire time or the next check, whichever is first.
    void wake() {
        const std::int64_t start = nowMs();
        const PassResult r = service_.runPass(start / 1000);
        // The soundTimer_ check keeps a second pass during the same sound from adding another
        // poll.
        if (player_.busy() && soundTimer_ == 0)
            soundTimer_ = g_timeout_add(kSoundPollMs, &Loop::onSoundPoll, this);
        std::int64_t delay = options_.checkIntervalMs;
        // With the next fire time at second 1000 and the clock at 998500 ms, the delay is 1000000
        // - 998500 + 1 = 1501 ms. The clock is read again because the pass itself took time.
        if (r.nextFireAt) {
            // +1 ms: wake just after the second has begun, never just before it.
            delay = std::min<std::int64_t>(delay, *r.nextFireAt * 1000 - nowMs() + 1);
        }
        // A fire time already past gives a negative delay, which the cast to guint would turn into
        // a wait of weeks.
        delay = std::max<std::int64_t>(delay, 0);
        // A wake by inotify or SIGHUP finds the old timer still pending; replacing it keeps just
        // one.
        if (timer_ != 0) g_source_remove(timer_);
        timer_ = g_timeout_add(static_cast<guint>(delay), &Loop::onTimer, this);
        watcher_.rewatch();
    }

    static gboolean onTimer(gpointer p) {
        auto* self = static_cast<Loop*>(p);
        // Cleared first, so wake() does not remove the source that is now being dispatched. The
        // return value ends this source only, not the new timer.
        self->timer_ = 0;
        self->wake();
        return G_SOURCE_REMOVE;
    }

    static gboolean onInotify(gint, GIOCondition, gpointer p) {
        auto* self = static_cast<Loop*>(p);
        if (self->watcher_.drain()) self->wake();
        return G_SOURCE_CONTINUE;
    }

    static gboolean onSoundPoll(gpointer p) {
        auto* self = static_cast<Loop*>(p);
        self->player_.poll();
        if (self->player_.busy()) return G_SOURCE_CONTINUE;
        // Forgotten along with the source, so that a later sound can start a new poll.
        self->soundTimer_ = 0;
        return G_SOURCE_REMOVE;
    }

    static gboolean onStop(gpointer p) {
        g_main_loop_quit(static_cast<Loop*>(p)->loop_);
        // Keeping the source leaves its id valid for the destructor to remove.
        return G_SOURCE_CONTINUE;
    }

    static gboolean onHangup(gpointer p) {
        static_cast<Loop*>(p)->wake();
        return G_SOURCE_CONTINUE;
    }

    // Declaration order matters: service_ is handed notifier_ and player_, so both are built
    // before it and destroyed after it.
    LoopOptions options_;
    DesktopNotifier notifier_;
    MixerPlayer player_;
    AlarmService service_;
    SpoolWatcher watcher_;
    GMainLoop* loop_;
    guint timer_ = 0;
    guint soundTimer_ = 0;
    guint watch_ = 0;
    std::vector<guint> signals_;
};
}  // namespace

int runServiceLoop(const LoopOptions& options) {
    Loop loop(options);
    return loop.run();
}

}  // namespace service
