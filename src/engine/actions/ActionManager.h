#pragma once
// Runs actions on nodes, once per frame, on the director's scheduler.
//
// Each node with actions gets one per-frame schedule that steps its actions in the order they
// were started and drops those that are done. Because the actions live in that schedule they
// follow the node's life: they wait while the node is not yet in the running scene, do not
// advance while the director is paused, and are stopped and destroyed when the node leaves the
// scene or is destroyed. A node that leaves and comes back starts with no actions.
//
// Main thread only. Needs a Director (without one runAction does nothing).

#include <cstddef>
#include <memory>

#include "engine/actions/Action.h"

namespace stage {

class Node;

class ActionManager {
  public:
    // Starts `action` on `target` now (its first step comes with the next frame's tick).
    // Returns the handle, valid while the action runs; null when it cannot run.
    static Action* runAction(Node* target, std::unique_ptr<Action> action);
    static void stopAction(Node* target, Action* action);
    static void stopActionByTag(Node* target, int tag);
    static void stopAllActions(Node* target);
    static Action* getActionByTag(const Node* target, int tag);
    static size_t getNumberOfRunningActions(const Node* target);
};

// Shorthands.
inline Action* runAction(Node* target, std::unique_ptr<Action> action) {
    return ActionManager::runAction(target, std::move(action));
}
inline void stopAllActions(Node* target) {
    ActionManager::stopAllActions(target);
}

}  // namespace stage
