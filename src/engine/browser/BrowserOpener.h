#pragma once
// Opens web addresses in the desktop's browser.
//
// The opener (xdg-open by default) is started with posix_spawn and an argument vector
// {opener, address}; no shell ever sees the address. Only http and https addresses with a
// host part are opened; anything else is refused with one log line. Opening does not wait
// for the opener: a small detached thread reaps the child when it exits, because xdg-open
// may run the browser in the foreground for as long as it is open.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

class BrowserOpener {
  public:
    using LogSink = std::function<void(const std::string&)>;

    enum class OpenResult { Started, Refused, SpawnFailed };

    // `opener` is a program name looked up on PATH or a path containing '/'. A null log sink
    // logs through the engine log as a warning.
    explicit BrowserOpener(std::string opener = "xdg-open", LogSink log = {});

    // Starts the opener for `address`. Refused: the address is not one we open.
    // SpawnFailed: the opener could not be started. Neither blocks on the browser.
    OpenResult openUrl(std::string_view address);

    // True for "http://host..." and "https://host..." (scheme in any case) without control
    // characters or spaces.
    static bool isOpenableAddress(std::string_view address);

    // The argument vector openUrl passes to posix_spawn for an accepted address.
    std::vector<std::string> argumentsFor(std::string_view address) const;

  private:
    void log(const std::string& line) const;

    std::string opener_;
    LogSink log_;
};

}  // namespace stage
