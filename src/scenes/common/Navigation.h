#pragma once
// How one screen hands over to the next: a fresh instance of the target, shown with a
// cross-fade; the screen that is left is released and never resumed.
//
// The screens do not know each other's classes: each registers its factory under its id at
// start-up (app/ScreenTable), and a button calls showScreen(id). What a screen must do before
// it leaves (remove its fixed-priority touch listeners, stop the voice, release the character)
// it does itself, right before calling showScreen.

#include <functional>
#include <memory>

#include "engine/core/Scene.h"

namespace kiraru::scenes {

enum class ScreenId {
    Splash,
    Home,           // SampleScene
    Photo,          // SecondScene
    Costume,        // CostumeScene
    AlarmOverview,  // AlarmScene1
    AlarmEditor,    // AlarmScene2
    Credits,        // CompanyScene
    Voice,          // VoiceScene
};

inline constexpr float kCrossFade = 0.2f;          // nearly every change
inline constexpr float kRebuildCrossFade = 0.03f;  // the overview rebuilt after a deletion

using SceneFactory = std::function<std::unique_ptr<stage::Scene>()>;

void registerScreen(ScreenId id, SceneFactory factory);
bool hasScreen(ScreenId id);
// A new instance of the screen (null when none is registered).
std::unique_ptr<stage::Scene> createScreen(ScreenId id);
// Builds a fresh instance of `id` and cross-fades to it. Does nothing when no screen is
// registered under `id` (a screen not built yet) or a cross-fade is still running.
void showScreen(ScreenId id, float crossFadeSeconds = kCrossFade);

}  // namespace kiraru::scenes
