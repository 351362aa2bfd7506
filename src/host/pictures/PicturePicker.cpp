/*
 * Runs one file choice at a time as a chain of callbacks on the loop's thread. pick claims open_
 * and posts start, which asks the portal if there is a session bus and zenity otherwise; a portal
 * error other than a cancel also leads to zenity. While the picker lives, each of these paths ends
 * in finish, which frees open_ and delivers a path that is not empty. The GLib pointers are used
 * only on the loop's thread and so need no lock.
 */
#include "host/pictures/PicturePicker.h"

#include <gio/gio.h>
#include <libportal/portal.h>

#include <future>

#include "engine/system/Log.h"

namespace host {

namespace {

// a(sa(us)): one filter "Pictures" of glob patterns (0) and media types (1).
GVariant* pictureFilters() {
    GVariantBuilder rules;
    g_variant_builder_init(&rules, G_VARIANT_TYPE("a(us)"));
    for (const char* pattern : PicturePicker::kPatterns)
        g_variant_builder_add(&rules, "(us)", 0u, pattern);
    g_variant_builder_add(&rules, "(us)", 1u, "image/png");
    g_variant_builder_add(&rules, "(us)", 1u, "image/jpeg");
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    // Passing the inner builder for the a(us) part also ends it, so rules needs no end or clear of
    // its own.
    g_variant_builder_add(&filters, "(sa(us))", "Pictures", &rules);
    return g_variant_builder_end(&filters);
}

bool sessionBusAvailable() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    g_object_unref(bus);
    return true;
}

}  // namespace

PicturePicker::PicturePicker(HostLoop& loop, Answer answer, std::string zenity, Log log)
    : loop_(loop), answer_(std::move(answer)), zenity_(std::move(zenity)), log_(std::move(log)) {}

PicturePicker::~PicturePicker() {
    // Cancel what is still open and let go of the portal on the loop's own thread, and wait,
    // so no answer can arrive for a picker that is gone.
    std::promise<void> done;
    loop_.post([this, &done] {
        // A call still under way reports back later; its callback then finds a null picker and
        // only frees what it was given.
        if (pending_) pending_->picker = nullptr;
        if (cancellable_) g_cancellable_cancel(cancellable_);
        // The dialog must not stay on screen after the app.
        if (zenityChild_) g_subprocess_force_exit(zenityChild_);
        g_clear_object(&zenityChild_);
        g_clear_object(&cancellable_);
        g_clear_object(&portal_);
        done.set_value();
    });
    // The promise lives on this stack, so the wait also keeps the reference captured by the task
    // valid.
    done.get_future().wait();
}

void PicturePicker::log(const std::string& line) const {
    if (log_) {
        log_(line);
    } else {
        stage::logWarning("%s", line.c_str());
    }
}

void PicturePicker::pick() {
    // The exchange tests and claims in one step, so of two threads calling together just one posts
    // start. The claim lasts until finish, not just until the posted task returns.
    if (open_.exchange(true)) {
        log("picture picker: the file chooser is open already");
        return;
    }
    loop_.post([this] { start(); });
}

void PicturePicker::start() {
    g_clear_object(&cancellable_);
    cancellable_ = g_cancellable_new();
    if (sessionBusAvailable()) {
        askPortal();
    } else {
        portalProblem_ = "no session bus";
        askZenity();
    }
}

void PicturePicker::askPortal() {
    if (!portal_) portal_ = xdp_portal_new();
    xdp_portal_open_file(portal_, nullptr, "Choose a picture", pictureFilters(), nullptr, nullptr,
                         XDP_OPEN_FILE_FLAG_NONE, cancellable_, &PicturePicker::onPortalAnswer,
                         pending_ = new Pending{this});
}

void PicturePicker::onPortalAnswer(GObject* source, GAsyncResult* result, void* data) {
    auto* pending = static_cast<Pending*>(data);
    PicturePicker* picker = pending->picker;
    GError* error = nullptr;
    // Finished even when the picker is gone, since the answer or the error would otherwise leak.
    GVariant* answer = xdp_portal_open_file_finish(XDP_PORTAL(source), result, &error);
    delete pending;
    if (!picker) {
        g_clear_error(&error);
        if (answer) g_variant_unref(answer);
        return;
    }
    picker->pending_ = nullptr;
    if (!answer) {
        // A cancelled choice is a final answer and ends the pick; falling through would open a
        // second chooser.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            g_error_free(error);
            picker->finish({});
            return;
        }
        // Copied into a string because error is freed below, while askZenity may still quote the
        // text in its log line.
        picker->portalProblem_ = error ? error->message : "no answer";
        stage::logDebug("picture picker: no file chooser portal (%s); trying zenity",
                        picker->portalProblem_.c_str());
        g_clear_error(&error);
        picker->askZenity();
        return;
    }
    std::string path;
    const char** uris = nullptr;
    // The format ^a&s allocates just the array, while the strings still belong to answer. So
    // g_free on the array is enough, and answer must stay referenced until the first URI has been
    // converted.
    if (g_variant_lookup(answer, "uris", "^a&s", &uris) && uris && uris[0]) {
        GError* uriError = nullptr;
        // Undoes percent-encoding, so a%20b.png becomes "a b.png". A URI that is not a local file
        // fails here, and the pick ends with an empty path.
        if (char* file = g_filename_from_uri(uris[0], nullptr, &uriError)) {
            path = file;
            g_free(file);
        } else {
            picker->log(std::string("picture picker: not a local file: ") + uris[0]);
            g_clear_error(&uriError);
        }
    }
    g_free(uris);
    g_variant_unref(answer);
    picker->finish(path);
}

void PicturePicker::askZenity() {
    // Zenity reads a filter as a name, a bar and patterns split by spaces. It travels as one
    // argument and no shell is involved, so the stars reach zenity unexpanded.
    std::string filter = "--file-filter=Pictures |";
    for (const char* pattern : kPatterns) filter += std::string(" ") + pattern;
    const char* argv[] = {zenity_.c_str(), "--file-selection", "--title=Choose a picture",
                          filter.c_str(), nullptr};
    GError* error = nullptr;
    g_clear_object(&zenityChild_);
    GSubprocess* child =
        g_subprocess_newv(argv,
                          static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                        G_SUBPROCESS_FLAGS_STDIN_INHERIT),
                          &error);
    if (!child) {
        // The one line for "neither exists".
        log(std::string("picture picker: no file chooser (portal: ") + portalProblem_ + "; " +
            zenity_ + ": " + (error ? error->message : "unknown error") + ")");
        g_clear_error(&error);
        finish({});
        return;
    }
    zenityChild_ = child;
    // Bytes, not text: a file name need not be UTF-8.
    g_subprocess_communicate_async(child, nullptr, cancellable_, &PicturePicker::onZenityAnswer,
                                   pending_ = new Pending{this});
}

void PicturePicker::onZenityAnswer(GObject* source, GAsyncResult* result, void* data) {
    auto* pending = static_cast<Pending*>(data);
    PicturePicker* picker = pending->picker;
    delete pending;
    GSubprocess* child = G_SUBPROCESS(source);
    GBytes* out = nullptr;
    GError* error = nullptr;
    const bool finished = g_subprocess_communicate_finish(child, result, &out, nullptr, &error);
    std::string path;
    if (finished && out) {
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(out, &size));
        if (bytes) path.assign(bytes, size);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    }
    // Released before the picker check, so both ways out of the callback free it.
    if (out) g_bytes_unref(out);
    if (!picker) {
        g_clear_error(&error);
        return;
    }
    picker->pending_ = nullptr;
    // Exit status 0: a file was chosen (its path and a newline); 1: cancelled.
    const bool chosen =
        finished && g_subprocess_get_if_exited(child) && g_subprocess_get_exit_status(child) == 0;
    if (!finished && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        picker->log(std::string("picture picker: zenity failed: ") + error->message);
    g_clear_error(&error);
    g_clear_object(&picker->zenityChild_);
    picker->finish(chosen ? path : std::string());
}

void PicturePicker::finish(const std::string& path) {
    // Cleared before the answer goes out, so the receiver may call pick again from inside it. An
    // empty path stands for a cancel or a failure, and answer_ is not called.
    open_ = false;
    if (!path.empty() && answer_) answer_(path);
}

}  // namespace host
