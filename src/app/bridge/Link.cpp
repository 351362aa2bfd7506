/*
 * Carries calls both ways between app and host. Outgoing calls fetch the current host each time
 * and do nothing without one; a picked path comes back through a stored receiver guarded by a
 * mutex.
 */
#include "app/bridge/Link.h"

#include <mutex>

#include "app/bridge/HostActivity.h"
#include "engine/system/Log.h"

void Link2Java::C2JavaEvent() {
    if (HostActivity* host = hostActivity()) host->C2JavaEvent();
}

bool Link3Java::post(const std::string& text, const std::string& kind, const std::string& path) {
    HostActivity* host = hostActivity();
    if (!host) return false;
    if (kind == "tw") return host->postTweet(text, path);
    if (kind == "ln") return host->line(text, path);
    if (kind == "fb") return host->facebook(text, path);
    if (kind == "no") return host->saveGallery(text, path);
    return false;
}

namespace {
std::mutex g_receiverMutex;
Link2Cpp::Receiver g_receiver;
}  // namespace

void Link2Cpp::setReceiver(Receiver receiver) {
    std::lock_guard lock(g_receiverMutex);
    g_receiver = std::move(receiver);
}

void Link2Cpp::Java2CEvent(const std::string& path) {
    const std::string copy = path;  // ours from here on, whatever the host does with its own
    stage::logDebug("%s", copy.c_str());
    Receiver receiver;
    {
        // Only the copy is made under the lock. Calling it afterwards lets a receiver call
        // setReceiver() without deadlock, but one cleared meanwhile can still run.
        std::lock_guard lock(g_receiverMutex);
        receiver = g_receiver;
    }
    if (receiver) receiver(copy);
}
