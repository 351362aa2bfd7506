#pragma once
// The desktop's analytics client: a local log of the session starts and screen views, one JSON
// line each ({"time":UNIX,"event":"session_start"} / {"time":UNIX,"event":"screen_view",
// "screen":NAME}). Nothing ever leaves the machine. The log is capped: past 1 MiB it becomes
// screens.log.1 (replacing the older one) and a new file starts.

#include <cstdint>
#include <string>

#include "app/analytics/Analytics.h"
#include "engine/system/Clock.h"

namespace host {

class ScreenLog : public AnalyticsClient {
  public:
    static constexpr std::uintmax_t kMaxBytes = 1 << 20;

    ScreenLog(std::string path, stage::Clock& clock) : path_(std::move(path)), clock_(clock) {}

    // $XDG_STATE_HOME/kiraru/screens.log (default ~/.local/state/kiraru), or
    // dataDir/screens.log when the data folder was moved (--data-dir, KIRARU_DATA_DIR).
    static std::string defaultPath(const std::string& dataDir, bool dataDirMoved);

    void startSession() override;
    void sendScreenView(const std::string& screenName) override;
    void dispatch() override {}  // every line is written at once

    const std::string& path() const { return path_; }

  private:
    void append(const std::string& line);

    std::string path_;
    stage::Clock& clock_;
};

}  // namespace host
