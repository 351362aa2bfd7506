/*
 * Joins the file chooser, the picture copier, the browser and the notification into three
 * services. Picking only starts the chooser and reports true at once; the path arrives later, on
 * the loop's thread, through Link2Cpp. Sharing builds on saving: the copy is made first, and the
 * notice naming it is shown only once the browser has started.
 */
#include "host/pictures/DesktopPictures.h"

#include "app/bridge/Link.h"
#include "engine/browser/BrowserOpener.h"
#include "engine/system/Clock.h"
#include "engine/system/Log.h"
#include "host/pictures/PictureSaver.h"
#include "host/pictures/PicturesFolder.h"
#include "host/pictures/ShareLinks.h"

namespace host {

DesktopPictures::DesktopPictures(const stage::Clock& clock, Programs programs)
    : clock_(clock),
      programs_(std::move(programs)),
      loop_(std::make_unique<HostLoop>()),
      picker_(std::make_unique<PicturePicker>(
          *loop_, [](const std::string& path) { Link2Cpp::Java2CEvent(path); }, programs_.zenity)),
      notice_(std::make_unique<SavedNotice>(*loop_, programs_.browser)) {}

// The picker's destructor posts a task to the loop and waits for it, so the loop must still be
// running then and goes last.
DesktopPictures::~DesktopPictures() {
    notice_.reset();
    picker_.reset();
    loop_.reset();
}

bool DesktopPictures::pickPicture() {
    picker_->pick();
    return true;
}

bool DesktopPictures::savePicture(const std::string& path) {
    const std::string pictures = picturesFolder();
    if (pictures.empty()) {
        stage::logWarning("save picture: no home folder, so no Pictures folder");
        return false;
    }
    const SavedPicture saved =
        savePictureCopy(path, pictures + "/" + kSubfolder, static_cast<std::time_t>(clock_.now()));
    if (!saved.ok) {
        stage::logWarning("save picture: %s", saved.error.c_str());
        return false;
    }
    stage::logDebug("saved picture %s", saved.path.c_str());
    lastSaved_ = saved.path;
    return true;
}

bool DesktopPictures::sharePicture(ShareService service, const std::string& text,
                                   const std::string& path) {
    if (!savePicture(path)) return false;
    stage::BrowserOpener opener(programs_.browser);
    // When the browser does not start, the result is false, but the copy stays and lastSaved_
    // already names it.
    if (opener.openUrl(shareAddress(service, text)) != stage::BrowserOpener::OpenResult::Started)
        return false;
    notice_->show(lastSaved_, serviceName(service));
    return true;
}

}  // namespace host
