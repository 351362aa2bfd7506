#pragma once
// Timed actions: delays, fades, moves, scales, sequences, and repeating forever.
//
// "To" actions read their start value from the node when they start; "By" actions add to it.

#include <memory>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/core/Math.h"

namespace stage {

class DelayTime final : public ActionInterval {
  public:
    explicit DelayTime(float seconds) : ActionInterval(seconds) {}
    static std::unique_ptr<DelayTime> create(float seconds) {
        return std::make_unique<DelayTime>(seconds);
    }
    void update(float) override {}
    std::unique_ptr<Action> clone() const override { return create(duration_); }
};

class FadeTo : public ActionInterval {
  public:
    FadeTo(float seconds, uint8_t opacity) : ActionInterval(seconds), to_(opacity) {}
    static std::unique_ptr<FadeTo> create(float seconds, uint8_t opacity) {
        return std::make_unique<FadeTo>(seconds, opacity);
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::unique_ptr<Action> clone() const override { return create(duration_, to_); }

  private:
    uint8_t from_ = 255, to_;
};

// Fades to fully opaque / fully transparent from wherever the node's opacity is.
inline std::unique_ptr<FadeTo> fadeIn(float seconds) {
    return FadeTo::create(seconds, 255);
}
inline std::unique_ptr<FadeTo> fadeOut(float seconds) {
    return FadeTo::create(seconds, 0);
}

class MoveTo final : public ActionInterval {
  public:
    MoveTo(float seconds, Vec2 to) : ActionInterval(seconds), to_(to) {}
    static std::unique_ptr<MoveTo> create(float seconds, Vec2 to) {
        return std::make_unique<MoveTo>(seconds, to);
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::unique_ptr<Action> clone() const override { return create(duration_, to_); }

  private:
    Vec2 from_, to_;
};

class MoveBy final : public ActionInterval {
  public:
    MoveBy(float seconds, Vec2 delta) : ActionInterval(seconds), delta_(delta) {}
    static std::unique_ptr<MoveBy> create(float seconds, Vec2 delta) {
        return std::make_unique<MoveBy>(seconds, delta);
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::unique_ptr<Action> clone() const override { return create(duration_, delta_); }

  private:
    Vec2 from_, delta_;
};

class ScaleTo final : public ActionInterval {
  public:
    ScaleTo(float seconds, float sx, float sy) : ActionInterval(seconds), toX_(sx), toY_(sy) {}
    static std::unique_ptr<ScaleTo> create(float seconds, float s) {
        return std::make_unique<ScaleTo>(seconds, s, s);
    }
    static std::unique_ptr<ScaleTo> create(float seconds, float sx, float sy) {
        return std::make_unique<ScaleTo>(seconds, sx, sy);
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::unique_ptr<Action> clone() const override { return create(duration_, toX_, toY_); }

  private:
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

// Multiplies the scale the node has when the action starts.
class ScaleBy final : public ActionInterval {
  public:
    ScaleBy(float seconds, float sx, float sy) : ActionInterval(seconds), byX_(sx), byY_(sy) {}
    static std::unique_ptr<ScaleBy> create(float seconds, float s) {
        return std::make_unique<ScaleBy>(seconds, s, s);
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::unique_ptr<Action> clone() const override {
        return std::make_unique<ScaleBy>(duration_, byX_, byY_);
    }

  private:
    float fromX_ = 1, fromY_ = 1, byX_, byY_;
};

// Runs its actions one after the other; its duration is their sum. Time left over when one
// ends goes to the next in the same step, so a sequence never drifts from the clock, and
// instant actions inside it fire on the frame their start time is reached.
class Sequence final : public ActionInterval {
  public:
    explicit Sequence(std::vector<std::unique_ptr<FiniteTimeAction>> actions);
    static std::unique_ptr<Sequence> create(
        std::vector<std::unique_ptr<FiniteTimeAction>> actions) {
        return std::make_unique<Sequence>(std::move(actions));
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    std::unique_ptr<Action> clone() const override;

  private:
    std::vector<std::unique_ptr<FiniteTimeAction>> actions_;
    std::vector<double> starts_;
    size_t current_ = 0;
    bool currentStarted_ = false;
};

// sequence(fadeIn(0.2f), DelayTime::create(1), RemoveSelf::create())
template <class... A>
std::unique_ptr<Sequence> sequence(std::unique_ptr<A>... actions) {
    std::vector<std::unique_ptr<FiniteTimeAction>> list;
    (list.push_back(std::move(actions)), ...);
    return Sequence::create(std::move(list));
}

// Restarts its inner action each time it ends, carrying the time past the end into the next
// round, for as long as the node runs. Never done.
class RepeatForever final : public Action {
  public:
    explicit RepeatForever(std::unique_ptr<ActionInterval> inner) : inner_(std::move(inner)) {}
    static std::unique_ptr<RepeatForever> create(std::unique_ptr<ActionInterval> inner) {
        return std::make_unique<RepeatForever>(std::move(inner));
    }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return !inner_; }
    void stop() override;
    std::unique_ptr<Action> clone() const override;
    ActionInterval* inner() const { return inner_.get(); }

  private:
    std::unique_ptr<ActionInterval> inner_;
};

}  // namespace stage
