#pragma once
// The analytics client the screens report to: a session start at launch and one screen view
// per screen, followed by a dispatch of the pending hits. The desktop's client is a local log
// (host/ScreenLog); nothing leaves the machine. Without a client (the default) reports only
// update lastScreenView().

#include <string>

class AnalyticsClient {
  public:
    virtual ~AnalyticsClient() = default;
    virtual void startSession() = 0;
    virtual void sendScreenView(const std::string& screenName) = 0;
    virtual void dispatch() = 0;
};

// The process-wide client; the caller keeps ownership and clears it before it goes away.
void setAnalyticsClient(AnalyticsClient* client);
AnalyticsClient* analyticsClient();

// What every screen calls once when it is built: the view report, then the dispatch.
void reportScreenView(const std::string& screenName);
// The name of the last reported screen view ("" before the first).
const std::string& lastScreenView();
