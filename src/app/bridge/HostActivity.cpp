#include "app/bridge/HostActivity.h"

#include <atomic>

namespace {
// Read from the host's own thread too (Java2CEvent), hence atomic.
std::atomic<HostActivity*> g_host{nullptr};
}  // namespace

void setHostActivity(HostActivity* host) {
    g_host.store(host);
}
HostActivity* hostActivity() {
    return g_host.load();
}
