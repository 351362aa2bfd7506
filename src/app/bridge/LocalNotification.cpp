/*
 * Forwards notification requests and the version query to whatever host hostActivity() returns at
 * that moment. Without a host, requests are dropped silently and the version is "".
 */
#include "app/bridge/LocalNotification.h"

#include "app/bridge/HostActivity.h"

void LocalNotification::cancel() {
    if (HostActivity* host = hostActivity()) host->cancelLocalNotification();
}

void LocalNotification::show2(const std::string& message, int delay, int id,
                              const std::string& sound) {
    if (HostActivity* host = hostActivity()) host->showLocalNotification(message, delay, id, sound);
}

std::string LocalNotification::getVersionNo() {
    HostActivity* host = hostActivity();
    // A host that returns nullopt also ends as "", so callers can append the result directly.
    if (!host) return "";
    return host->getVersionNo().value_or("");
}

LocalNotification::Reposting::Reposting() {
    if (HostActivity* host = hostActivity()) host->beginReposting();
}

LocalNotification::Reposting::~Reposting() {
    if (!open_) return;
    if (HostActivity* host = hostActivity()) host->abortReposting();
}

void LocalNotification::Reposting::commit() {
    if (!open_) return;
    // Cleared before the host call, so the destructor will not abort and a second commit() does
    // nothing.
    open_ = false;
    if (HostActivity* host = hostActivity()) host->commitReposting();
}
