#pragma once

#include <optional>
#include <string>

// The app's host: the part outside the native code that posts local notifications, knows the
// app's version, lets the user pick a picture and shares or saves pictures. Each method returns
// whether the host has it; a host without a method returns false (or nullopt) and the caller then
// does nothing, exactly as when a method lookup fails on the host side.
class HostActivity {
  public:
    virtual ~HostActivity() = default;

    // One re-posting of notifications (the withdrawal and every post that follows it) is
    // bracketed by these two calls so a host can apply it all at once. A host that does not
    // care keeps the defaults. abortReposting() undoes everything since beginReposting().
    virtual void beginReposting() {}
    virtual void commitReposting() {}
    virtual void abortReposting() {}

    // Withdraws every notification posted earlier.
    virtual bool cancelLocalNotification() { return false; }
    // Posts one notification that fires once `delaySeconds` from now with `message` and plays
    // the asset `soundPath`.
    virtual bool showLocalNotification(const std::string& message, int delaySeconds, int id,
                                       const std::string& soundPath) {
        (void)message, (void)delaySeconds, (void)id, (void)soundPath;
        return false;
    }
    virtual std::optional<std::string> getVersionNo() { return std::nullopt; }
    // Lets the user pick a picture; the host answers later through Link2Cpp::Java2CEvent.
    virtual bool C2JavaEvent() { return false; }
    // The four share methods, picked by Link3Java::post.
    virtual bool postTweet(const std::string& text, const std::string& path) {
        (void)text, (void)path;
        return false;
    }
    virtual bool line(const std::string& text, const std::string& path) {
        (void)text, (void)path;
        return false;
    }
    virtual bool facebook(const std::string& text, const std::string& path) {
        (void)text, (void)path;
        return false;
    }
    virtual bool saveGallery(const std::string& text, const std::string& path) {
        (void)text, (void)path;
        return false;
    }
};

// The process-wide host. Null (the default) means there is no host: every call does nothing.
// The caller keeps ownership; clear it (setHostActivity(nullptr)) before the host goes away.
void setHostActivity(HostActivity* host);
HostActivity* hostActivity();
