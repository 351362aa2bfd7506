/*
 * Keeps a table of scene factories by screen id and replaces the running scene with a freshly
 * built one.
 */
#include "scenes/common/Navigation.h"

#include <map>

#include "engine/core/Director.h"
#include "engine/system/Log.h"

namespace kiraru::scenes {

namespace {
// The table is a local static, built at first use, so it exists however early a registration
// comes.
std::map<ScreenId, SceneFactory>& factories() {
    static std::map<ScreenId, SceneFactory> table;
    return table;
}
}  // namespace

void registerScreen(ScreenId id, SceneFactory factory) {
    factories()[id] = std::move(factory);
}

bool hasScreen(ScreenId id) {
    return factories().count(id) != 0;
}

std::unique_ptr<stage::Scene> createScreen(ScreenId id) {
    auto it = factories().find(id);
    // An empty factory can be registered, and calling it would throw, so it counts as absent here.
    if (it == factories().end() || !it->second) return nullptr;
    return it->second();
}

void showScreen(ScreenId id, float crossFadeSeconds) {
    stage::Director* director = stage::Director::getInstance();
    // Checked before createScreen, so a tap during a fade builds no scene.
    if (!director || director->isInTransition()) return;
    auto scene = createScreen(id);
    if (!scene) {
        stage::logWarning("navigation: no screen registered for id %d", static_cast<int>(id));
        return;
    }
    director->replaceScene(std::move(scene), crossFadeSeconds);
}

}  // namespace kiraru::scenes
