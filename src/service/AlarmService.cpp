#include "service/AlarmService.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/storage/DataDir.h"
#include "engine/system/Clock.h"
#include "service/LateFiring.h"
#include "service/ServiceLog.h"

namespace service {

namespace {
// Long enough to cover a re-posting that lands just after a removal; a row this old would be
// missed, not rung, anyway.
constexpr std::int64_t kRememberSeconds = kLateLimitSeconds + 60;

const char* soundResultText(SoundResult r) {
    switch (r) {
        case SoundResult::Played:
            return "played";
        case SoundResult::PlayedDefault:
            return "default sound played";
        case SoundResult::NoDevice:
            return "no sound device";
    }
    return "?";
}
}  // namespace

AlarmService::AlarmService(std::string dataDir, Notifier& notifier, Player& player)
    : dataDir_(std::move(dataDir)),
      path_((std::filesystem::path(dataDir_) / host::NotificationSpool::kFileName).string()),
      notifier_(notifier),
      player_(player) {}

AlarmService::~AlarmService() = default;

bool AlarmService::ensureSpool() {
    struct stat st {};
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    if (spool_ && exists && st.st_dev == dev_ && st.st_ino == ino_) return true;
    // The damaged file is still there: only the app's next re-posting, which moves it aside
    // and starts a new spool, brings the notifications back.
    if (!spool_ && damaged_ && exists && st.st_dev == dev_ && st.st_ino == ino_) return false;
    // First pass, or the file was moved aside / deleted and a new one started: (re)open.
    spool_.reset();
    try {
        stage::makeDirectories(dataDir_);
        spool_ = std::make_unique<host::NotificationSpool>(path_);
        if (::stat(path_.c_str(), &st) == 0) {
            dev_ = st.st_dev;
            ino_ = st.st_ino;
        }
        return true;
    } catch (const host::SqliteError& e) {
        spool_.reset();
        spoolProblem("cannot read the notification spool", e);
        return false;
    }
}

void AlarmService::spoolProblem(const char* what, const host::SqliteError& e) {
    if (e.isDamage() && spool_) {
        // Kept closed until the path names another file: reading it again every few seconds
        // would only fail again.
        damaged_ = true;
        spool_.reset();
    }
    if (spoolErrorLogged_) return;
    if (e.isDamage()) {
        logProblem("%s: %s is damaged (%s); ringing again once the app has started a new one", what,
                   path_.c_str(), e.what());
    } else {
        logProblem("%s (%s); trying again", what, e.what());
    }
    spoolErrorLogged_ = true;
}

void AlarmService::spoolHealthy() {
    if (spoolErrorLogged_) logInfo("notification spool %s usable again", path_.c_str());
    spoolErrorLogged_ = false;
    damaged_ = false;
}

bool AlarmService::alreadyRung(const host::SpooledNotification& n) const {
    for (const Rung& r : rung_) {
        if (r.row.fireAt == n.fireAt && r.row.message == n.message && r.row.sound == n.sound)
            return true;
    }
    return false;
}

void AlarmService::remember(const host::SpooledNotification& n, std::int64_t now) {
    rung_.push_back({n, now});
}

void AlarmService::removeRow(const host::SpooledNotification& n) {
    try {
        if (spool_) spool_->remove(n.id, n.fireAt);
    } catch (const host::SqliteError& e) {
        // Stays in the spool; the memory of rung rows keeps it from ringing twice and the
        // next pass tries the removal again.
        if (e.isDamage()) {
            spoolProblem("removing a rung notification", e);
        } else {
            logProblem("could not remove notification %d from the spool: %s", n.id, e.what());
        }
    }
}

namespace {
std::string localWhen(std::int64_t t, std::int64_t now) {
    const stage::LocalTime at = stage::Clock::toLocal(t);
    const stage::LocalTime today = stage::Clock::toLocal(now);
    char when[32];
    if (at.year == today.year && at.yearDay == today.yearDay) {
        std::snprintf(when, sizeof when, "%02d:%02d", at.hour, at.minute);
    } else {
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", at.year, at.month, at.day,
                      at.hour, at.minute);
    }
    return when;
}
}  // namespace

std::string AlarmService::missedBody(const std::string& message, std::int64_t first,
                                     std::int64_t last, int count, std::int64_t now) {
    std::string body = "Missed at " + localWhen(first, now);
    if (count > 1) {
        body += " (" + std::to_string(count) + " times, until " + localWhen(last, now) + ")";
    }
    return body + ": " + message;
}

PassResult AlarmService::runPass(std::int64_t now) {
    PassResult result;
    while (!rung_.empty() && rung_.front().at < now - kRememberSeconds) rung_.pop_front();
    if (!ensureSpool()) return result;
    result.spoolOpen = true;

    std::vector<host::SpooledNotification> due;
    try {
        due = spool_->due(now);
    } catch (const host::SqliteError& e) {
        spoolProblem("reading the spool failed", e);
        spool_.reset();  // reopen next time (a damaged file only once it was replaced)
        result.spoolOpen = false;
        return result;
    }

    // The rows to ring now, earliest first. When several are due at once (after a suspend or
    // a restart) each is shown, and the sound of the latest plays: a new sound would cut the
    // previous one short anyway.
    // Missed rows with the same message (an alarm's snoozes, the days of a week away) are
    // shown as one notification that counts them, not one apiece.
    std::vector<const host::SpooledNotification*> ring;
    std::vector<std::vector<const host::SpooledNotification*>> missed;
    for (const host::SpooledNotification& n : due) {
        if (alreadyRung(n)) {
            removeRow(n);
            continue;
        }
        if (classify(n.fireAt, now) != Firing::Missed) {
            ring.push_back(&n);
            continue;
        }
        auto group = std::find_if(missed.begin(), missed.end(),
                                  [&](const auto& g) { return g.front()->message == n.message; });
        if (group == missed.end()) {
            missed.push_back({&n});
        } else {
            group->push_back(&n);
        }
    }
    for (const auto& group : missed) {
        const host::SpooledNotification& first = *group.front();
        const host::SpooledNotification& last = *group.back();
        const bool shown = notifier_.show({missedBody(first.message, first.fireAt, last.fireAt,
                                                      static_cast<int>(group.size()), now),
                                           true, first.id, first.fireAt});
        for (const host::SpooledNotification* n : group) {
            logInfo("notification %d missed (due %lld, %lld s ago)%s", n->id,
                    static_cast<long long>(n->fireAt), static_cast<long long>(now - n->fireAt),
                    shown ? "" : "; no notification service to show it");
            remember(*n, now);
            removeRow(*n);
            ++result.missed;
        }
    }

    // A shown row leaves the spool at once, before the sound device is opened: the window in
    // which a crash would ring it a second time stays as short as it can be.
    std::vector<bool> shown(ring.size(), false);
    for (size_t i = 0; i < ring.size(); ++i) {
        const host::SpooledNotification& n = *ring[i];
        shown[i] = notifier_.show({n.message, false, n.id, n.fireAt});
        if (shown[i]) {
            remember(n, now);
            removeRow(n);
        }
    }
    SoundResult sound = SoundResult::NoDevice;
    if (!ring.empty()) sound = player_.play(ring.back()->sound);
    for (size_t i = 0; i < ring.size(); ++i) {
        const host::SpooledNotification& n = *ring[i];
        const bool last = i + 1 == ring.size();
        if (!shown[i]) {
            // Without a sound device every row's sound fails alike, so a row counts as rung
            // when a sound was heard or its own notification was shown.
            if (sound == SoundResult::NoDevice) {
                ++result.retry;
                continue;
            }
            remember(n, now);
            removeRow(n);
        }
        logInfo("rang notification %d (due %lld, %lld s late): %s; sound %s: %s", n.id,
                static_cast<long long>(n.fireAt), static_cast<long long>(now - n.fireAt),
                shown[i] ? "shown" : "not shown (no notification service)", n.sound.c_str(),
                last ? soundResultText(sound) : "not played (a later one took the sound)");
        ++result.rung;
    }

    try {
        if (spool_) {
            if (auto next = spool_->next(now)) result.nextFireAt = next->fireAt;
            spoolHealthy();
        }
    } catch (const host::SqliteError& e) {
        spoolProblem("reading the spool failed", e);
    }
    result.spoolOpen = spool_ != nullptr;
    return result;
}

}  // namespace service
