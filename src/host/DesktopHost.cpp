/*
 * Keeps local notifications in an SQLite spool and forwards picture requests to pictures_. A
 * re-posting is one transaction: beginReposting() opens it, show and cancel calls add steps, and
 * commitReposting() saves it or keeps the previous contents. Steps are also remembered in steps_,
 * so if the file proves damaged or was replaced, a new one is opened and they are replayed there.
 * recovered_ limits this to one recovery per re-posting or stand-alone call. After a failure
 * failed_ makes the remaining steps no-ops, and the first error is kept for the final report.
 */
#include "host/DesktopHost.h"

#include <filesystem>
#include <system_error>

#include "engine/system/Log.h"

#ifndef KIRARU_VERSION
#define KIRARU_VERSION "0.0.0"
#endif

namespace host {

const char* buildVersionText() {
    return KIRARU_VERSION;
}

// Returns the new path, or an empty string if the main file could not be moved; its companions are
// then left where they are.
std::string moveDamagedAside(const std::string& path, std::int64_t now) {
    namespace fs = std::filesystem;
    const std::string base = path + ".broken-" + std::to_string(now);
    std::string target = base;
    std::error_code ec;
    // Taken names get a counter: x.broken-100, then x.broken-100.1, then x.broken-100.2.
    for (int n = 1; fs::exists(target, ec) && n < 1000; ++n)
        target = base + "." + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) return {};
    // SQLite finds these companions by name, so they must follow the database for the kept copy to
    // stay complete.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (!fs::exists(path + suffix, ec)) continue;
        fs::rename(path + suffix, target + suffix, ec);
        // A stale WAL beside a new database would be replayed into it.
        if (ec) fs::remove(path + suffix, ec);
    }
    return target;
}

DesktopHost::DesktopHost(const std::string& dataDir, const stage::Clock& clock)
    : clock_(clock),
      path_((std::filesystem::path(dataDir) / NotificationSpool::kFileName).string()) {
    openSpool();
}

DesktopHost::~DesktopHost() = default;

void DesktopHost::openSpool() {
    spool_.reset();
    // The second attempt exists only for damage: the first moves the bad file aside and the next
    // creates a fresh one. Other errors, or a failed move, end the loop at once with spool_ null
    // and the reason in spoolError_.
    for (int attempt = 0; attempt < 2 && !spool_; ++attempt) {
        try {
            spool_ = std::make_unique<NotificationSpool>(path_);
            spoolError_.clear();
        } catch (const SqliteError& e) {
            spoolError_ = e.what();
            if (attempt == 0 && e.isDamage()) {
                const std::string aside = moveDamagedAside(path_, clock_.now());
                stage::logWarning(
                    "notification spool %s is damaged (%s); kept it as %s and "
                    "started a new one",
                    path_.c_str(), e.what(), aside.empty() ? "(not moved)" : aside.c_str());
                if (!aside.empty()) continue;
            }
            stage::logWarning("notification spool unavailable: %s", e.what());
            break;
        }
    }
}

// Also opens a spool when there is none, so an earlier failure to open is retried on the next
// call.
void DesktopHost::reopenIfMoved() {
    if (spool_ && spool_->stillAtPath()) return;
    if (spool_)
        stage::logWarning("notification spool %s was replaced; opening it again", path_.c_str());
    openSpool();
}

// True means a new spool is open, but empty and without a transaction; the caller must replay its
// steps.
bool DesktopHost::recoverFromDamage(const SqliteError& e) {
    if (!e.isDamage() || recovered_) return false;
    recovered_ = true;
    // Closed first: the connection must not write into the file once it has been moved.
    spool_.reset();
    std::string aside;
    // Another process may have moved it already; then the path names a new file.
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) aside = moveDamagedAside(path_, clock_.now());
    stage::logWarning("notification spool %s is damaged (%s); kept it as %s and started a new one",
                      path_.c_str(), e.what(), aside.empty() ? "(not moved)" : aside.c_str());
    openSpool();
    return spool_ != nullptr;
}

void DesktopHost::apply(const Step& step) {
    if (step.clear) {
        spool_->clear();
    } else {
        spool_->put(step.post);
    }
}

// The current re-posting so far, applied to a new spool.
bool DesktopHost::replay() {
    try {
        // A stand-alone step needs no transaction, so only a re-posting starts one again.
        if (reposting_) spool_->begin();
        for (const Step& step : steps_) apply(step);
        return true;
    } catch (const SqliteError& e) {
        fail("re-posting on the new spool", e.what());
        return false;
    }
}

void DesktopHost::fail(const char* what, const std::string& why) {
    stage::logWarning("notification spool: %s failed: %s", what, why.c_str());
    // The first error is the cause and later ones tend to follow from it, so it is not
    // overwritten.
    if (repostingError_.empty()) repostingError_ = std::string(what) + ": " + why;
    // Outside a re-posting there are no further steps to hold back, so this stays false.
    failed_ = reposting_;
    if (spool_ && spool_->inTransaction()) {
        try {
            spool_->rollback();
        } catch (const SqliteError&) {
            // Closing the connection rolls back as well.
        }
    }
}

void DesktopHost::record(const char* what, Step step) {
    if (reposting_) {
        if (failed_) return;  // rolled back already; the error is reported at the end
        // Stored before it is applied, so that a replay includes the very step that hit the
        // damage.
        steps_.push_back(step);
    } else {
        // A call outside a re-posting stands alone.
        recovered_ = false;
        repostingError_.clear();
        // The list holds just this step, so recovery repeats it alone and nothing from an earlier
        // call.
        steps_.assign(1, step);
        reopenIfMoved();
        if (!spool_) return;
    }
    try {
        apply(step);
    } catch (const SqliteError& e) {
        // A successful replay has already applied this step. If replay() itself failed within a
        // re-posting, it has called fail() and set failed_, which keeps the error from being
        // logged twice.
        if (!(recoverFromDamage(e) && replay()) && !failed_) fail(what, e.what());
    }
}

void DesktopHost::beginReposting() {
    reposting_ = true;
    failed_ = false;
    recovered_ = false;
    repostingError_.clear();
    steps_.clear();
    // One base time for the whole re-posting: with now at 1000, delays of 60 and 120 give 1060 and
    // 1120 however long the calls take.
    repostingNow_ = clock_.now();
    reopenIfMoved();
    if (!spool_) {
        repostingError_ = "no notification spool: " + spoolError_;
        // The re-posting still counts as open, so commitReposting() can report why nothing was
        // saved.
        failed_ = true;
        return;
    }
    try {
        spool_->begin();
    } catch (const SqliteError& e) {
        // steps_ is empty here, so the replay merely begins the transaction on the new spool.
        if (!(recoverFromDamage(e) && replay()) && !failed_)
            fail("starting a re-posting", e.what());
    }
}

void DesktopHost::commitReposting() {
    // Cleared before the early return, so later stand-alone calls take their time from the clock
    // again.
    repostingNow_.reset();
    if (!reposting_) return;
    // Committing without the transaction opened by beginReposting() would save nothing of it, so
    // this ends in abortReposting() instead.
    if (failed_ || !spool_ || !spool_->inTransaction()) {
        if (repostingError_.empty()) repostingError_ = "the re-posting was not started";
        stage::logWarning("notification spool: re-posting not saved, keeping the previous one (%s)",
                          repostingError_.c_str());
        abortReposting();
        return;
    }
    try {
        spool_->commit();
        // Moved aside by another process while this re-posting ran: nobody reads that file.
        if (!spool_->stillAtPath() && !recovered_) {
            // Set before reopening so that damage met from here on does not start another
            // recovery. The steps already went into the moved file and are repeated on the one now
            // at the path.
            recovered_ = true;
            openSpool();
            if (!spool_) {
                fail("re-posting on the new spool", spoolError_);
            } else if (replay()) {
                spool_->commit();
            }
        }
    } catch (const SqliteError& e) {
        // Damage may show only at commit. The whole re-posting is then rebuilt on a new spool,
        // which needs a commit of its own.
        if (recoverFromDamage(e) && replay()) {
            try {
                spool_->commit();
            } catch (const SqliteError& again) {
                fail("saving the re-posting on the new spool", again.what());
            }
        } else if (!failed_) {
            fail("saving the re-posting", e.what());
        }
    }
    // Reached with an error only if saving failed above; earlier failures have already left
    // through abortReposting().
    if (!repostingError_.empty()) {
        stage::logWarning("notification spool: re-posting not saved, keeping the previous one (%s)",
                          repostingError_.c_str());
    }
    reposting_ = false;
    failed_ = false;
    steps_.clear();
}

void DesktopHost::abortReposting() {
    reposting_ = false;
    failed_ = false;
    // Dropped even without an open spool, so no step leaks into the next re-posting.
    steps_.clear();
    repostingNow_.reset();
    if (!spool_ || !spool_->inTransaction()) return;
    try {
        spool_->rollback();
    } catch (const SqliteError& e) {
        stage::logWarning("notification spool: rollback failed: %s", e.what());
    }
}

bool DesktopHost::cancelLocalNotification() {
    // Not during a re-posting: a spool opened midway would lack its transaction and its earlier
    // steps.
    if (!spool_ && !reposting_) reopenIfMoved();
    if (!spool_) return false;
    record("cancel", Step{true, {}});
    return true;
}

bool DesktopHost::showLocalNotification(const std::string& message, int delaySeconds, int id,
                                        const std::string& soundPath) {
    if (!spool_ && !reposting_) reopenIfMoved();
    // False means no spool is open. True means the request was handed to record(), whose failures
    // go to the log and the re-posting error.
    if (!spool_) return false;
    record(
        "show",
        Step{false, {id, repostingNow_.value_or(clock_.now()) + delaySeconds, message, soundPath}});
    return true;
}

std::optional<std::vector<SpooledNotification>> DesktopHost::listSpool(std::string* error) {
    reopenIfMoved();
    if (!spool_) {
        *error = spoolError_;
        return std::nullopt;
    }
    try {
        return spool_->list();
    } catch (const SqliteError& e) {
        *error = e.what();
        // A read gets its own recovery attempt, whatever happened in an earlier call.
        recovered_ = false;
        if (recoverFromDamage(e))
            *error += " (the damaged spool was moved aside; the next re-posting fills the new one)";
        // Even after recovery this is no result rather than an empty list, so the caller can tell
        // lost notifications from none.
        return std::nullopt;
    }
}

// Follows listSpool(): the same reopening, the same recovery and the same error text.
std::optional<std::int64_t> DesktopHost::spoolGeneration(std::string* error) {
    reopenIfMoved();
    if (!spool_) {
        *error = spoolError_;
        return std::nullopt;
    }
    try {
        return spool_->generation();
    } catch (const SqliteError& e) {
        *error = e.what();
        recovered_ = false;
        if (recoverFromDamage(e))
            *error += " (the damaged spool was moved aside; the next re-posting fills the new one)";
        return std::nullopt;
    }
}

std::optional<std::string> DesktopHost::getVersionNo() {
    return std::string(buildVersionText());
}

bool DesktopHost::C2JavaEvent() {
    // Without a pictures_ object this and the sharing calls below return false and do nothing.
    return pictures_ && pictures_->pickPicture();
}

bool DesktopHost::postTweet(const std::string& text, const std::string& path) {
    return pictures_ && pictures_->sharePicture(ShareService::Twitter, text, path);
}

bool DesktopHost::line(const std::string& text, const std::string& path) {
    return pictures_ && pictures_->sharePicture(ShareService::Line, text, path);
}

bool DesktopHost::facebook(const std::string& text, const std::string& path) {
    return pictures_ && pictures_->sharePicture(ShareService::Facebook, text, path);
}

// The share text has no place in a saved file.
bool DesktopHost::saveGallery(const std::string&, const std::string& path) {
    return pictures_ && pictures_->savePicture(path);
}

}  // namespace host
