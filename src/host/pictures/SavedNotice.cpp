/*
 * Shows a desktop notification for a saved picture and opens its folder when the user asks. show()
 * hands copies of its strings to the loop thread, where showOnLoop() builds the notification and
 * keeps a reference in live_. The library's signals then come back through the static callbacks:
 * onAction() leads to openFolder(), and onClosed() gives the reference up. live_, initialised_ and
 * failing_ have no lock, because the code touches them only in work posted to the loop or in
 * callbacks.
 */
#include "host/pictures/SavedNotice.h"

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>

#include "engine/system/Log.h"

namespace host {

namespace {

// The walk ends at a null pointer, so an empty list simply gives false.
bool hasCapability(GList* caps, const char* name) {
    for (GList* c = caps; c; c = c->next) {
        if (std::strcmp(static_cast<const char*>(c->data), name) == 0) return true;
    }
    return false;
}

// Bounds live_ when closed signals do not arrive: the 17th notification pushes out the oldest,
// whose button then no longer works.
constexpr size_t kMaxLive = 16;

}  // namespace

SavedNotice::SavedNotice(HostLoop& loop, std::string opener)
    : loop_(loop), opener_(std::move(opener)) {}

SavedNotice::~SavedNotice() {
    std::promise<void> done;
    // The clean-up runs on the loop thread, where live_ is used. The lambda borrows `done` from
    // this stack frame, which the wait below keeps alive, so the loop must still be running here.
    loop_.post([this, &done] {
        for (NotifyNotification* n : live_) {
            // The library may hold its own reference, so the object can outlive the unref; its
            // handlers must not keep a pointer to this one.
            g_signal_handlers_disconnect_by_data(n, this);
            g_object_unref(n);
        }
        live_.clear();
        if (initialised_) notify_uninit();
        done.set_value();
    });
    done.get_future().wait();
}

void SavedNotice::show(const std::string& savedPath, const std::string& serviceName) {
    loop_.post([this, savedPath, serviceName] { showOnLoop(savedPath, serviceName); });
}

void SavedNotice::showOnLoop(const std::string& savedPath, const std::string& serviceName) {
    // A failed start is tried again at the next show(), so a service that appears later is still
    // picked up.
    if (!initialised_) initialised_ = notify_init(kAppName);
    GList* caps = initialised_ ? notify_get_server_caps() : nullptr;
    if (!caps) {
        // One log line for each run of failures: failing_ is cleared only by a notification that
        // was shown.
        if (!failing_) stage::logWarning("saved picture: no notification service to say where");
        failing_ = true;
        return;
    }
    const bool markup = hasCapability(caps, "body-markup");
    const bool actions = hasCapability(caps, "actions");
    g_list_free_full(caps, g_free);

    const std::string text = "Saved for " + serviceName + ": " + savedPath;
    // A server that reads markup would misparse a path such as "A&B.png", while one that does not
    // would show the escapes literally. Both branches allocate, so one g_free serves either.
    char* escaped = markup ? g_markup_escape_text(text.c_str(), -1) : g_strdup(text.c_str());
    NotifyNotification* n = notify_notification_new("Picture saved", escaped, "image-x-generic");
    g_free(escaped);
    notify_notification_set_app_name(n, kAppName);
    notify_notification_set_category(n, "transfer.complete");
    notify_notification_set_hint(n, "desktop-entry", g_variant_new_string("kiraru"));
    if (actions) {
        // The path travels with its notification, so an older one still opens its own picture
        // after later saves. GLib frees the copy with the object.
        g_object_set_data_full(G_OBJECT(n), "kiraru-path", g_strdup(savedPath.c_str()), g_free);
        notify_notification_add_action(n, "show-folder", "Show in folder", &SavedNotice::onAction,
                                       this, nullptr);
    }
    GError* error = nullptr;
    if (!notify_notification_show(n, &error)) {
        if (!failing_)
            stage::logWarning("saved picture: notification refused: %s",
                              error ? error->message : "no reason given");
        failing_ = true;
        g_clear_error(&error);
        g_object_unref(n);
        return;
    }
    failing_ = false;
    // Only a notification that was shown gets here, and live_ takes over the reference from its
    // creation.
    g_signal_connect(n, "closed", G_CALLBACK(&SavedNotice::onClosed), this);
    live_.push_back(n);
    if (live_.size() > kMaxLive) {
        g_signal_handlers_disconnect_by_data(live_.front(), this);
        g_object_unref(live_.front());
        live_.erase(live_.begin());
    }
}

void SavedNotice::onAction(NotifyNotification* n, char* action, void* self) {
    if (!action || std::strcmp(action, "show-folder") != 0) return;
    const auto* path = static_cast<const char*>(g_object_get_data(G_OBJECT(n), "kiraru-path"));
    if (path) static_cast<SavedNotice*>(self)->openFolder(path);
}

void SavedNotice::onClosed(NotifyNotification* n, void* self) {
    auto* notice = static_cast<SavedNotice*>(self);
    auto it = std::find(notice->live_.begin(), notice->live_.end(), n);
    // Not in live_ means its reference has already been given up, and a second unref would be one
    // too many.
    if (it == notice->live_.end()) return;
    notice->live_.erase(it);
    g_signal_handlers_disconnect_by_data(n, self);
    // Not from inside its own signal emission.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer p) -> gboolean {
            g_object_unref(p);
            return G_SOURCE_REMOVE;
        },
        n, nullptr);
}

// Runs on the loop thread and blocks it while the file manager answers, for at most 5000 ms in the
// call itself.
void SavedNotice::openFolder(const std::string& savedPath) {
    // The file manager shows the folder with the picture selected.
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus) {
        char* uri = g_filename_to_uri(savedPath.c_str(), nullptr, nullptr);
        const char* uris[] = {uri, nullptr};
        GVariant* reply = uri ? g_dbus_connection_call_sync(
                                    bus, "org.freedesktop.FileManager1",
                                    "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                                    "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error)
                              : nullptr;
        g_free(uri);
        g_object_unref(bus);
        if (reply) {
            g_variant_unref(reply);
            return;
        }
    }
    // GLib wants a null error before each new call, and a failed bus connection or ShowItems call
    // has left one set.
    g_clear_error(&error);
    const std::string folder = std::filesystem::path(savedPath).parent_path().string();
    // The folder is one argument of its own, so spaces or quotes in its name need no escaping.
    const char* argv[] = {opener_.c_str(), folder.c_str(), nullptr};
    GSubprocess* child = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDIN_INHERIT, &error);
    if (!child) {
        stage::logWarning("saved picture: cannot open %s: %s", folder.c_str(),
                          error ? error->message : "unknown error");
        g_clear_error(&error);
        return;
    }
    g_subprocess_wait_async(child, nullptr, nullptr, nullptr);  // reaped when it ends
    g_object_unref(child);
}

}  // namespace host
