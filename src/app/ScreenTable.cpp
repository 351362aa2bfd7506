#include "app/ScreenTable.h"

#include "app/splash/SplashScene.h"
#include "scenes/common/Navigation.h"
#include "scenes/home/screen/SampleScene.h"

namespace kiraru::app {

// One line per screen: its id and the class's createScene().
void registerScreens() {
    using scenes::registerScreen;
    using scenes::ScreenId;
    registerScreen(ScreenId::Splash, &SplashScene::createScene);
    registerScreen(ScreenId::Home, &SampleScene::createScene);
}

}  // namespace kiraru::app
