/*
 * Hangs a repeating one-second call on the given node; the callback ignores the elapsed time.
 */
#include "scenes/common/ScreenTimer.h"

#include "data/VoiceManager.h"
#include "engine/core/Node.h"

namespace kiraru::scenes {

void startScreenTimer(stage::Node* screen) {
    screen->schedule([](float) { VoiceManager::autoSnoozCanceller(); }, 1.0f, kScreenTimerKey);
}

}  // namespace kiraru::scenes
