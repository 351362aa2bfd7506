#include "app/ScreenTable.h"

#include "scenes/common/Navigation.h"

namespace kiraru::app {

// One line per screen: its id and the class's createScene().
void registerScreens() {
    using scenes::ScreenId;
    using scenes::registerScreen;
    (void)&registerScreen;
}

}  // namespace kiraru::app
