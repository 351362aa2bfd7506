#pragma once

#include <functional>
#include <string>

// Asks the host to let the user pick a picture.
class Link2Java {
  public:
    static void C2JavaEvent();
};

// Shares a picture with a text. `kind` picks the host method: "tw" postTweet, "ln" line,
// "fb" facebook, "no" saveGallery. True once the host method was called; false when there is no
// host, the host lacks the method or the kind is unknown.
class Link3Java {
  public:
    static bool post(const std::string& text, const std::string& kind, const std::string& path);
};

// The one call back from the host: the path of a picture the user picked. It may arrive on a
// thread of the host's own, so the receiver (the photo screen) must queue scene work to the main
// thread itself.
class Link2Cpp {
  public:
    using Receiver = std::function<void(const std::string& path)>;
    static void Java2CEvent(const std::string& path);
    // The photo screen installs its receiver while it is shown and clears it (nullptr) on leaving.
    static void setReceiver(Receiver receiver);
};
