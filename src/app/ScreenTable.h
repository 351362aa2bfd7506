#pragma once
// Registers every screen's factory with the navigation (scenes/common/Navigation.h).

namespace kiraru::app {
void registerScreens();
}
