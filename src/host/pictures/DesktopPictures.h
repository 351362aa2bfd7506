#pragma once
// The picture services of the Linux desktop host: the desktop's file chooser for picking,
// a dated copy in the user's Pictures folder (under "Kiraru/") for saving, and for sharing
// that copy plus the service's web share page in the browser, with a notification saying
// where the picture is so it can be attached.
//
// Saving and sharing run on the caller's thread (they take a few milliseconds: one file copy
// and starting the browser); picking and the notification run on the host's own thread.

#include <memory>
#include <string>

#include "host/PictureServices.h"
#include "host/pictures/HostLoop.h"
#include "host/pictures/PicturePicker.h"
#include "host/pictures/SavedNotice.h"

namespace stage {
class Clock;
}

namespace host {

// The programs the services start (names on PATH, or paths).
struct PicturePrograms {
    std::string browser = "xdg-open";  // opens the share page (and a folder)
    std::string zenity = "zenity";     // the file chooser where no portal answers
};

class DesktopPictures : public PictureServices {
  public:
    static constexpr const char* kSubfolder = "Kiraru";
    using Programs = PicturePrograms;

    // `clock` dates the saved names and must outlive this object.
    explicit DesktopPictures(const stage::Clock& clock, Programs programs = {});
    ~DesktopPictures() override;

    bool pickPicture() override;
    bool savePicture(const std::string& path) override;
    bool sharePicture(ShareService service, const std::string& text,
                      const std::string& path) override;

    // The last saved copy ("" before any), for logs and tests.
    const std::string& lastSaved() const { return lastSaved_; }

  private:
    const stage::Clock& clock_;
    Programs programs_;
    std::string lastSaved_;
    // Declared last: destroyed first, while the loop still runs.
    std::unique_ptr<HostLoop> loop_;
    std::unique_ptr<PicturePicker> picker_;
    std::unique_ptr<SavedNotice> notice_;
};

}  // namespace host
