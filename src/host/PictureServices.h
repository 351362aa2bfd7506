#pragma once
// What the desktop host needs for pictures: letting the user pick one, saving a copy where the
// user keeps pictures, and sharing one through a web service. DesktopHost forwards its picker
// and share methods here; src/host/pictures implements it on the Linux desktop.

#include <string>

namespace host {

enum class ShareService { Twitter, Facebook, Line };

class PictureServices {
  public:
    virtual ~PictureServices() = default;
    // Starts letting the user pick a picture; the chosen path arrives later through
    // Link2Cpp::Java2CEvent, from a thread of the services' own. False: nothing can be offered.
    virtual bool pickPicture() = 0;
    // Copies the picture at `path` to the user's pictures; true once the copy is on disk.
    virtual bool savePicture(const std::string& path) = 0;
    // Saves as above, then opens the service's share page with `text`; true when both worked.
    virtual bool sharePicture(ShareService service, const std::string& text,
                              const std::string& path) = 0;
};

}  // namespace host
