/*
 * Runs queued functions on one thread through a private GLib main context. The destructor joins
 * that thread before releasing the GLib objects it uses.
 */
#include "host/pictures/HostLoop.h"

#include <glib.h>

#include <memory>

namespace host {

HostLoop::HostLoop() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] {
        // Asynchronous GIO calls started here answer on this context.
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
}

HostLoop::~HostLoop() {
    // Quitting is posted because a direct quit could come before the new thread reaches
    // g_main_loop_run, which would then run on regardless.
    post([this] { g_main_loop_quit(loop_); });
    if (thread_.joinable()) thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void HostLoop::post(std::function<void()> task) {
    // The heap copy is deleted by the destroy callback, after the run or when the context goes
    // with the task still queued.
    auto* held = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace host
