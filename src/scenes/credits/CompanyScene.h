#pragma once
// The credits: the rights notices and licence lines, the two link buttons that open the legal
// and the privacy page in the browser, and a hidden call of the maker's and of the second
// rights holder's when their notices are touched (always Kiraru's voice).

#include <memory>
#include <string>
#include <vector>

#include "engine/browser/BrowserOpener.h"
#include "engine/core/Scene.h"

namespace stage {
class EventListenerTouchAllAtOnce;
class Touch;
}  // namespace stage

class CompanyScene : public stage::Layer {
  public:
    static constexpr const char* kScreenName = "Company Scene";
    static constexpr const char* kFirstNotice = "© 2026 Kiraru Alarm";
    static constexpr const char* kSecondNotice = "キャラクター・ボイス・え\nCC BY 4.0";
    static constexpr const char* kThirdNotice = "せいさく\nKiraru Alarm team";
    static constexpr const char* kLicenceLines =
        "Engine: SDL2, FreeType\nRuntime: ours, SQLite\nFonts: M+, Motoya, Noto\nDev: Kiraru "
        "Alarm team\n\n";

    static std::unique_ptr<stage::Scene> createScene();
    bool init();

    // kind 1: the maker's call, anything else the second rights holder's; from Kiraru's
    // folder whoever is current.
    static std::string companyVoiceFile(int kind);
    static void soundCompanyVoice(int kind);

  private:
    void onTouchesBegan(const std::vector<stage::Touch*>& touches);
    void openPage(const std::string& configured);
    void removeTouchListener();

    std::shared_ptr<stage::EventListenerTouchAllAtOnce> touchListener_;
    stage::BrowserOpener browser_;
};
