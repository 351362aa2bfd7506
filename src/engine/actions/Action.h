#pragma once
// The base of every action: something that changes a node over time.
//
// An action is started on its target, then stepped once per frame with the frame time until it
// is done. Timed actions (ActionInterval) map their elapsed time to a fraction t in [0, 1] and
// call update(t); a 1-second action started now has seen t = 1 after exactly 60 frames at
// 60 fps. Instant actions (duration 0) do their work on their first step.
//
// Actions are values: clone() makes a fresh, unstarted copy (RepeatForever restarts its inner
// action; the same action description can run on several nodes).

#include <memory>

namespace stage {

class Node;

class Action {
  public:
    static constexpr int kInvalidTag = -1;

    virtual ~Action() = default;
    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    virtual void startWithTarget(Node* target) { target_ = target; }
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    // Called once when the action ends or is stopped.
    virtual void stop() {}
    virtual std::unique_ptr<Action> clone() const = 0;

    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

  protected:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
};

// An action with a known length (0 for instant ones) that can be driven by a fraction.
class FiniteTimeAction : public Action {
  public:
    float getDuration() const { return duration_; }
    // t in [0, 1]: the state the action has at that fraction of its duration.
    virtual void update(float t) = 0;

  protected:
    float duration_ = 0;
};

// A timed action. Elapsed time is kept in double so that a long sequence of 1/60-s steps
// lands exactly on its end.
class ActionInterval : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    double getElapsed() const { return elapsed_; }
    // Time past the end (carried into the next round by RepeatForever).
    double overshoot() const { return elapsed_ > duration_ ? elapsed_ - duration_ : 0; }

  protected:
    explicit ActionInterval(float duration);
    double elapsed_ = 0;
    bool stepped_ = false;  // a zero-length interval is done only once it has acted
};

// Does its work once, on its first step.
class ActionInstant : public FiniteTimeAction {
  public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }

  private:
    bool done_ = false;
};

}  // namespace stage
