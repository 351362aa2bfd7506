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

namespace {
bool isDamaged(int code) {
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

void moveAside(const std::string& path, std::int64_t now) {
    const std::string target = path + ".broken-" + std::to_string(now);
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::rename(path + suffix, target + suffix, ec);
    }
}
}  // namespace

DesktopHost::DesktopHost(const std::string& dataDir, const stage::Clock& clock)
    : clock_(clock),
      path_((std::filesystem::path(dataDir) / NotificationSpool::kFileName).string()) {
    for (int attempt = 0; attempt < 2 && !spool_; ++attempt) {
        try {
            spool_ = std::make_unique<NotificationSpool>(path_);
            spoolError_.clear();
        } catch (const SqliteError& e) {
            spoolError_ = e.what();
            if (attempt == 0 && isDamaged(e.code())) {
                stage::logWarning("notification spool %s is damaged (%s); starting a new one",
                                  path_.c_str(), e.what());
                moveAside(path_, clock_.now());
                continue;
            }
            stage::logWarning("notification spool unavailable: %s", e.what());
            break;
        }
    }
}

DesktopHost::~DesktopHost() = default;

template <typename F>
bool DesktopHost::guarded(const char* what, F&& write) {
    if (!spool_) return false;
    if (failed_) return true;  // the re-posting is lost already; it is rolled back at the end
    try {
        write();
    } catch (const SqliteError& e) {
        stage::logWarning("notification spool: %s failed: %s", what, e.what());
        failed_ = spool_->inTransaction();
    }
    return true;
}

void DesktopHost::beginReposting() {
    failed_ = false;
    repostingNow_ = clock_.now();
    if (!spool_) return;
    try {
        spool_->begin();
    } catch (const SqliteError& e) {
        stage::logWarning("notification spool: cannot start a re-posting: %s", e.what());
        failed_ = true;
    }
}

void DesktopHost::commitReposting() {
    repostingNow_.reset();
    if (!spool_) return;
    if (failed_) {
        abortReposting();
        return;
    }
    if (!spool_->inTransaction()) return;
    try {
        spool_->commit();
    } catch (const SqliteError& e) {
        stage::logWarning("notification spool: re-posting not saved, keeping the previous one: %s",
                          e.what());
        abortReposting();
    }
}

void DesktopHost::abortReposting() {
    failed_ = false;
    repostingNow_.reset();
    if (!spool_ || !spool_->inTransaction()) return;
    try {
        spool_->rollback();
    } catch (const SqliteError& e) {
        stage::logWarning("notification spool: rollback failed: %s", e.what());
    }
}

bool DesktopHost::cancelLocalNotification() {
    return guarded("cancel", [&] { spool_->clear(); });
}

bool DesktopHost::showLocalNotification(const std::string& message, int delaySeconds, int id,
                                        const std::string& soundPath) {
    return guarded("show", [&] {
        spool_->put({id, repostingNow_.value_or(clock_.now()) + delaySeconds, message, soundPath});
    });
}

std::optional<std::string> DesktopHost::getVersionNo() {
    return std::string(buildVersionText());
}

bool DesktopHost::C2JavaEvent() {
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
