#pragma once
// The 1-second timer every screen runs: its first (here: only) call is
// VoiceManager::autoSnoozCanceller(), the bonus-food check and the periodic re-posting of the
// notifications. Scheduled on the screen's node, so it stops when the screen leaves.

namespace stage {
class Node;
}

namespace kiraru::scenes {

inline constexpr const char* kScreenTimerKey = "timer";

void startScreenTimer(stage::Node* screen);

}  // namespace kiraru::scenes
