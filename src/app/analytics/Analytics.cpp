/*
 * Holds a borrowed client pointer and the last reported name; a report stores the name before
 * checking for a client, so lastScreenView() works without one.
 */
#include "app/analytics/Analytics.h"

namespace {
// Main thread only, like every screen.
AnalyticsClient* gClient = nullptr;
std::string gLastScreen;
}  // namespace

void setAnalyticsClient(AnalyticsClient* client) {
    gClient = client;
}
AnalyticsClient* analyticsClient() {
    return gClient;
}

void reportScreenView(const std::string& screenName) {
    gLastScreen = screenName;
    if (!gClient) return;
    gClient->sendScreenView(screenName);
    gClient->dispatch();
}

const std::string& lastScreenView() {
    return gLastScreen;
}
