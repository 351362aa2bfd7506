/*
 * Computes node properties from a fraction of elapsed time. Each fade, move or scale records its
 * start value in startWithTarget and derives every later state from it, so rounding does not build
 * up over frames. Sequence turns its own fraction back into time and drives its children through
 * update, while RepeatForever steps its inner action and restarts it.
 */
#include "engine/actions/IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"

namespace stage {

namespace {
constexpr double kSlack = 1e-5;

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
}  // namespace

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target ? target->getOpacity() : 255;
}

void FadeTo::update(float t) {
    if (!target_) return;
    const float o = lerp(from_, to_, t);
    // Rounded, not truncated: halfway from 255 to 0 is 127.5, which becomes 128.
    target_->setOpacity(static_cast<uint8_t>(std::lround(std::clamp(o, 0.0f, 255.0f))));
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target ? target->getPosition() : Vec2{};
}

void MoveTo::update(float t) {
    if (target_) target_->setPosition(lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t));
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target ? target->getPosition() : Vec2{};
}

void MoveBy::update(float t) {
    if (target_) target_->setPosition(from_ + delta_ * t);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        fromX_ = target->getScaleX();
        fromY_ = target->getScaleY();
    }
}

void ScaleTo::update(float t) {
    if (target_) target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        fromX_ = target->getScaleX();
        fromY_ = target->getScaleY();
    }
}

// The factor grows from 1: a start scale of 2 with a factor of 3 gives 4 at t = 0.5.
void ScaleBy::update(float t) {
    if (target_) target_->setScale(fromX_ * lerp(1, byX_, t), fromY_ * lerp(1, byY_, t));
}

// ---- Sequence ----

namespace {
float sumDurations(const std::vector<std::unique_ptr<FiniteTimeAction>>& actions) {
    double sum = 0;
    for (const auto& a : actions) sum += a ? a->getDuration() : 0;
    return static_cast<float>(sum);
}
}  // namespace

// Null entries count as 0 in the sum and are then removed. Durations 0.2, 1 and 0 give starts 0,
// 0.2 and 1.2.
Sequence::Sequence(std::vector<std::unique_ptr<FiniteTimeAction>> actions)
    : ActionInterval(sumDurations(actions)) {
    std::erase(actions, nullptr);
    actions_ = std::move(actions);
    double start = 0;
    for (const auto& a : actions_) {
        starts_.push_back(start);
        start += a->getDuration();
    }
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

// With durations 0.2, 1 and 0, t = 0.5 means time 0.6: the first child gets update(1) and stop,
// the second starts and gets 0.4.
void Sequence::update(float t) {
    // Driven by a parent (a sequence in a sequence) only t is known, so work from it.
    const double time = static_cast<double>(t) * duration_;
    while (current_ < actions_.size()) {
        FiniteTimeAction& a = *actions_[current_];
        if (!currentStarted_) {
            // Started only when reached, so a child reads the values its predecessor left on the
            // node.
            a.startWithTarget(target_);
            currentStarted_ = true;
        }
        const double start = starts_[current_], d = a.getDuration();
        if (time + kSlack >= start + d) {
            a.update(1);
            a.stop();
            ++current_;
            currentStarted_ = false;
            continue;
        }
        // The slack can end the previous child slightly early, making time - start negative; max
        // holds the fraction at 0.
        if (d > 0) a.update(static_cast<float>(std::max(0.0, (time - start) / d)));
        break;
    }
}

void Sequence::stop() {
    if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
    // Marks the end, so a later update or stop does nothing until the next start.
    current_ = actions_.size();
}

std::unique_ptr<Action> Sequence::clone() const {
    std::vector<std::unique_ptr<FiniteTimeAction>> copies;
    for (const auto& a : actions_) {
        std::unique_ptr<Action> c = a->clone();
        copies.emplace_back(static_cast<FiniteTimeAction*>(c.release()));
    }
    return create(std::move(copies));
}

// ---- RepeatForever ----

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (!inner_) return;
    inner_->step(dt);
    // Rounds that ended in this step restart with the time left over (a zero step still shows
    // the first state, so a looping animation is back on frame 0 exactly on time); a
    // zero-length inner action runs once per frame.
    for (int guard = 0; inner_->isDone() && guard < 1000; ++guard) {
        // Read before the restart, which resets the elapsed time. With a 0.4-second inner action,
        // a 1-second step carries 0.6, then 0.2, and leaves the third round at 0.2.
        const double carry = inner_->overshoot();
        inner_->stop();
        inner_->startWithTarget(target_);
        // Without this break a zero-length action would be done again after each step and run
        // until the guard ends the loop.
        if (inner_->getDuration() <= 0) break;
        inner_->step(static_cast<float>(carry));
    }
}

void RepeatForever::stop() {
    if (inner_) inner_->stop();
}

std::unique_ptr<Action> RepeatForever::clone() const {
    if (!inner_) return std::make_unique<RepeatForever>(nullptr);
    std::unique_ptr<Action> c = inner_->clone();
    return create(std::unique_ptr<ActionInterval>(static_cast<ActionInterval*>(c.release())));
}

}  // namespace stage
