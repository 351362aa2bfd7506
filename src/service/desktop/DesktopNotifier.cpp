#include "service/desktop/DesktopNotifier.h"

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "service/PlainText.h"
#include "service/ServiceLog.h"
#include "service/Spawn.h"

namespace service {

namespace {
// Enough for every notification of one re-posting and some; older ones lose only their action.
constexpr size_t kMaxLive = 64;

// Servers that render the body as markup whatever capabilities they advertise (dunst says
// "body" only, yet parses markup unless its configuration says otherwise).
constexpr const char* kMarkupRegardless[] = {"dunst"};

bool serverReadsMarkup(GList* caps, const char* serverName) {
    for (GList* c = caps; c != nullptr; c = c->next) {
        if (std::strcmp(static_cast<const char*>(c->data), "body-markup") == 0) return true;
    }
    if (serverName == nullptr) return false;
    for (const char* name : kMarkupRegardless) {
        if (g_ascii_strcasecmp(serverName, name) == 0) return true;
    }
    return false;
}

bool serverHasActions(GList* caps) {
    for (GList* c = caps; c != nullptr; c = c->next) {
        if (std::strcmp(static_cast<const char*>(c->data), "actions") == 0) return true;
    }
    return false;
}

void reapChild(GPid, gint, gpointer) {}

}  // namespace

DesktopNotifier::DesktopNotifier(std::string appCommand, std::string icon)
    : appCommand_(appCommand.empty() ? std::string("kiraru") : std::move(appCommand)),
      icon_(std::move(icon)) {
    // A picture file is named by path as the icon and by URI as the image (servers read one
    // or the other); a themed name is only the icon.
    if (!icon_.empty() && icon_.front() == '/') {
        if (gchar* uri = g_filename_to_uri(icon_.c_str(), nullptr, nullptr)) {
            iconUri_ = uri;
            g_free(uri);
        }
    }
    connect();
}

DesktopNotifier::~DesktopNotifier() {
    for (NotifyNotification* n : live_) {
        g_signal_handlers_disconnect_by_data(n, this);
        g_object_unref(n);
    }
    g_clear_object(&bus_);
    notify_uninit();
}

std::string DesktopNotifier::iconFor(const std::string& assetDir) {
    if (assetDir.empty()) return "kiraru";
    std::error_code ec;
    const std::filesystem::path file =
        std::filesystem::weakly_canonical(std::filesystem::path(assetDir) / "icons/kiraru.png", ec);
    if (!ec && std::filesystem::is_regular_file(file, ec)) return file.string();
    return "kiraru";
}

void DesktopNotifier::connect() {
    notify_init(kAppName);
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // GLib would end the process when the session bus goes away; the service keeps ringing
    // with sound instead and connects again at the next notification.
    if (bus_ != nullptr) g_dbus_connection_set_exit_on_close(bus_, FALSE);
}

void DesktopNotifier::reconnectIfClosed() {
    if (bus_ != nullptr && !g_dbus_connection_is_closed(bus_)) return;
    // The notifications shown over the old connection can no longer report their action.
    for (NotifyNotification* n : live_) {
        g_signal_handlers_disconnect_by_data(n, this);
        g_object_unref(n);
    }
    live_.clear();
    // libnotify keeps its connection until uninit: a closed bus needs a new one.
    g_clear_object(&bus_);
    notify_uninit();
    connect();
}

bool DesktopNotifier::show(const Alert& alert) {
    reconnectIfClosed();
    GList* caps = notify_get_server_caps();
    if (caps == nullptr) {
        if (!failing_) {
            logProblem(
                "no notification service on the session bus; ringing with sound only "
                "and trying again at every notification");
            failing_ = true;
        }
        return false;
    }
    char* serverName = nullptr;
    notify_get_server_info(&serverName, nullptr, nullptr, nullptr);
    const bool markup = serverReadsMarkup(caps, serverName);
    const bool actions = serverHasActions(caps);
    g_list_free_full(caps, g_free);
    g_free(serverName);

    const std::string text = sanitizeUtf8(alert.body);
    const std::string body = markup ? escapeMarkup(text) : text;
    NotifyNotification* n = notify_notification_new(kAppName, body.c_str(), icon_.c_str());
    notify_notification_set_app_name(n, kAppName);
    notify_notification_set_urgency(n,
                                    alert.missed ? NOTIFY_URGENCY_NORMAL : NOTIFY_URGENCY_CRITICAL);
    notify_notification_set_category(n, alert.missed ? "x-kiraru.missed" : "x-kiraru.alarm");
    notify_notification_set_hint(n, "desktop-entry", g_variant_new_string("kiraru"));
    if (!iconUri_.empty())
        notify_notification_set_hint(n, "image-path", g_variant_new_string(iconUri_.c_str()));
    // The alarm brings its own sound (or, when missed, none): the server's would be noise.
    notify_notification_set_hint(n, "suppress-sound", g_variant_new_boolean(TRUE));
    if (actions) {
        notify_notification_add_action(n, "default", "Open Kiraru", &DesktopNotifier::onAction,
                                       this, nullptr);
    }
    GError* error = nullptr;
    if (!notify_notification_show(n, &error)) {
        if (!failing_) {
            logProblem(
                "the notification service refused a notification (%s); trying again at "
                "every notification",
                error ? error->message : "no reason given");
            failing_ = true;
        }
        if (error) g_error_free(error);
        g_object_unref(n);
        return false;
    }
    if (failing_) logInfo("notification service available again");
    failing_ = false;
    g_signal_connect(n, "closed", G_CALLBACK(&DesktopNotifier::onClosed), this);
    live_.push_back(n);
    if (live_.size() > kMaxLive) {
        g_signal_handlers_disconnect_by_data(live_.front(), this);
        g_object_unref(live_.front());
        live_.erase(live_.begin());
    }
    return true;
}

void DesktopNotifier::onAction(NotifyNotification*, char* action, gpointer self) {
    if (action != nullptr && std::strcmp(action, "default") == 0)
        static_cast<DesktopNotifier*>(self)->openApp();
}

void DesktopNotifier::onClosed(NotifyNotification* n, gpointer self) {
    static_cast<DesktopNotifier*>(self)->forget(n);
}

void DesktopNotifier::forget(NotifyNotification* n) {
    auto it = std::find(live_.begin(), live_.end(), n);
    if (it == live_.end()) return;
    live_.erase(it);
    g_signal_handlers_disconnect_by_data(n, this);
    // Not from inside its own signal emission.
    g_idle_add(
        [](gpointer p) -> gboolean {
            g_object_unref(p);
            return G_SOURCE_REMOVE;
        },
        n);
}

void DesktopNotifier::openApp() {
    SpawnOptions options;
    options.newSession = true;
    std::string error;
    auto pid = spawnProgram({appCommand_}, options, &error);
    if (!pid) {
        logProblem("cannot open the app: %s", error.c_str());
        return;
    }
    logInfo("opened the app (%s, pid %d)", appCommand_.c_str(), static_cast<int>(*pid));
    g_child_watch_add(*pid, &reapChild, nullptr);
}

}  // namespace service
