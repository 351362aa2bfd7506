/*
 * Hands navigation one function pointer per screen id. No scene is built here, because only the
 * addresses of the static createScene() functions are taken.
 */
#include "app/ScreenTable.h"

#include "app/splash/SplashScene.h"
#include "scenes/alarm/AlarmScene2.h"
#include "scenes/alarm/screens/AlarmScene1.h"
#include "scenes/common/Navigation.h"
#include "scenes/costume/CostumeScene.h"
#include "scenes/credits/CompanyScene.h"
#include "scenes/home/screen/SampleScene.h"
#include "scenes/photo/SecondScene.h"
#include "scenes/voice/VoiceScene.h"

namespace kiraru::app {

// One line per screen: its id and the class's createScene().
void registerScreens() {
    using scenes::registerScreen;
    using scenes::ScreenId;
    registerScreen(ScreenId::Splash, &SplashScene::createScene);
    registerScreen(ScreenId::Home, &SampleScene::createScene);
    // The id, not the class name, tells the screen: AlarmScene1 is the overview and AlarmScene2
    // the editor.
    registerScreen(ScreenId::AlarmOverview, &AlarmScene1::createScene);
    registerScreen(ScreenId::AlarmEditor, &AlarmScene2::createScene);
    registerScreen(ScreenId::Credits, &CompanyScene::createScene);
    registerScreen(ScreenId::Voice, &VoiceScene::createScene);
    registerScreen(ScreenId::Costume, &CostumeScene::createScene);
    // Likewise SecondScene is the photo screen, as SampleScene above is home.
    registerScreen(ScreenId::Photo, &SecondScene::createScene);
}

}  // namespace kiraru::app
