/*
 * Turns frame times into update calls. Intervals add up elapsed time and pass on its fraction of
 * the duration; instants call update(1) once per start.
 */
#include "engine/actions/Action.h"

#include <algorithm>
#include <cmath>

namespace stage {

namespace {
// Sixty float frame times fall a hair short of one second.
constexpr double kSlack = 1e-5;
}  // namespace

ActionInterval::ActionInterval(float duration) {
    duration_ = std::isfinite(duration) && duration > 0 ? duration : 0;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    stepped_ = false;
}

void ActionInterval::step(float dt) {
    stepped_ = true;
    // A negative or non-finite dt adds no time, yet update still runs.
    if (std::isfinite(dt) && dt > 0) elapsed_ += dt;
    if (duration_ <= 0) {
        update(1);
        return;
    }
    const double t = elapsed_ + kSlack >= duration_ ? 1.0 : elapsed_ / duration_;
    update(static_cast<float>(std::clamp(t, 0.0, 1.0)));
}

bool ActionInterval::isDone() const {
    return stepped_ && elapsed_ + kSlack >= duration_;
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    if (done_) return;
    // Set before update, so code called from there already sees this action as done.
    done_ = true;
    update(1);
}

}  // namespace stage
