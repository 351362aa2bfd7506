/*
 * Stands in for a real host by logging calls and keeping the list of posted notifications in
 * memory. The overrides pass through record() first; for a name in `missing` it logs nothing and
 * returns false, and cancel or show then leave the list alone. A re-posting copies the list at its
 * start, and an abort puts that copy back.
 */
#include "app/bridge/RecordingHost.h"

#include <algorithm>

bool RecordingHost::record(const std::string& method, const std::string& text,
                           const std::string& path) {
    if (missing.count(method)) return false;
    calls.push_back({method, text, path});
    return true;
}

void RecordingHost::beginReposting() {
    record("begin");
    // There is one snapshot, so a second begin replaces the first: re-postings do not nest.
    before_ = posted;
}
void RecordingHost::commitReposting() {
    record("commit");
}
void RecordingHost::abortReposting() {
    record("abort");
    // With two posted, then a cancel and one show, an abort brings back the two; `calls` still
    // holds every step.
    posted = before_;
}

bool RecordingHost::cancelLocalNotification() {
    if (!record("cancelLocalNotification")) return false;
    posted.clear();
    return true;
}

bool RecordingHost::showLocalNotification(const std::string& message, int delaySeconds, int id,
                                          const std::string& soundPath) {
    if (!record("showLocalNotification", message, soundPath)) return false;
    posted.push_back({message, delaySeconds, id, soundPath});
    return true;
}

std::optional<std::string> RecordingHost::getVersionNo() {
    if (!record("getVersionNo")) return std::nullopt;
    return version;
}

bool RecordingHost::C2JavaEvent() {
    return record("C2JavaEvent");
}
bool RecordingHost::postTweet(const std::string& text, const std::string& path) {
    return record("postTweet", text, path);
}
bool RecordingHost::line(const std::string& text, const std::string& path) {
    return record("line", text, path);
}
bool RecordingHost::facebook(const std::string& text, const std::string& path) {
    return record("facebook", text, path);
}
bool RecordingHost::saveGallery(const std::string& text, const std::string& path) {
    return record("saveGallery", text, path);
}

// Counts exact name matches; calls to a missing method were not logged, so they add nothing.
int RecordingHost::count(const std::string& method) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const Call& c) { return c.method == method; }));
}
