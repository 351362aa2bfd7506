/*
 * Applies each change to the target on the action's first step; without a target nothing happens.
 */
#include "engine/actions/InstantActions.h"

#include "engine/core/Node.h"

namespace stage {

void RemoveSelf::update(float) {
    if (target_) target_->removeFromParent();
}

void Show::update(float) {
    if (target_) target_->setVisible(true);
}

void Hide::update(float) {
    if (target_) target_->setVisible(false);
}

}  // namespace stage
