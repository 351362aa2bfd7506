#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/bridge/HostActivity.h"

// A host that records every call, for tests. Methods named in `missing` behave as absent.
class RecordingHost : public HostActivity {
  public:
    struct Shown {
        std::string message;
        int delay;
        int id;
        std::string sound;
        bool operator==(const Shown&) const = default;
    };
    struct Call {
        std::string method;  // host method name, or "begin" / "commit" / "abort"
        std::string text;
        std::string path;
    };

    std::set<std::string> missing;
    std::string version = "9.9.9";

    std::vector<Call> calls;
    // The notifications as the host holds them now: cleared by a cancel, appended by a show.
    std::vector<Shown> posted;

    void beginReposting() override;
    void commitReposting() override;
    void abortReposting() override;
    bool cancelLocalNotification() override;
    bool showLocalNotification(const std::string& message, int delaySeconds, int id,
                               const std::string& soundPath) override;
    std::optional<std::string> getVersionNo() override;
    bool C2JavaEvent() override;
    bool postTweet(const std::string& text, const std::string& path) override;
    bool line(const std::string& text, const std::string& path) override;
    bool facebook(const std::string& text, const std::string& path) override;
    bool saveGallery(const std::string& text, const std::string& path) override;

    int count(const std::string& method) const;

  private:
    bool record(const std::string& method, const std::string& text = {},
                const std::string& path = {});
    std::vector<Shown> before_;
};
