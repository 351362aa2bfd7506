#pragma once
// Opens web addresses, and the app's own local pages, in the desktop's browser.
//
// The opener (xdg-open by default) is started with posix_spawn and an argument vector
// {opener, address}; no shell ever sees the address. Opened are: http and https addresses
// with a host part, and file: addresses of regular files inside one of the folders allowed
// with allowLocalFolder (the app's asset and documentation folders). A file address is
// resolved to its canonical path first ("..", symlinks), so nothing outside those folders is
// reached through either; the opener gets the canonical file address. Anything else is refused
// with one log line. Opening does not wait for the opener: a small detached thread reaps the
// child when it exits, because xdg-open may run the browser in the foreground for as long as
// it is open.

#include <functional>
#include <optional>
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

    // Lets file: addresses of files inside `folder` (or below it) be opened. A folder that does
    // not exist allows nothing.
    void allowLocalFolder(std::string folder);

    // Starts the opener for `address`. Refused: the address is not one we open.
    // SpawnFailed: the opener could not be started. Neither blocks on the browser.
    OpenResult openUrl(std::string_view address);

    // True for "http://host..." and "https://host..." (scheme in any case) without control
    // characters or spaces.
    static bool isOpenableAddress(std::string_view address);

    // The canonical path of the file a file: address names ("file:///p", "file://localhost/p"
    // or "file:/p", percent escapes decoded) when it is a regular file inside an allowed
    // folder; nullopt otherwise.
    std::optional<std::string> allowedLocalFile(std::string_view address) const;

    // "file://" + the path, percent-escaping every byte but unreserved ones and '/'.
    static std::string fileAddress(const std::string& absolutePath);
    // Every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~) and those in `alsoPlain` as %XX.
    static std::string percentEncode(std::string_view text, std::string_view alsoPlain = {});

    // The argument vector openUrl passes to posix_spawn for an accepted address (a file address
    // as its canonical form); empty for a refused one.
    std::vector<std::string> argumentsFor(std::string_view address) const;

  private:
    void log(const std::string& line) const;

    std::string opener_;
    LogSink log_;
    std::vector<std::string> localFolders_;
};

}  // namespace stage
