#pragma once
// Actions that act once: call a function, remove the node, show or hide it.

#include <functional>
#include <memory>

#include "engine/actions/Action.h"

namespace stage {

class CallFunc final : public ActionInstant {
  public:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    static std::unique_ptr<CallFunc> create(std::function<void()> fn) {
        return std::make_unique<CallFunc>(std::move(fn));
    }
    void update(float) override {
        if (fn_) fn_();
    }
    std::unique_ptr<Action> clone() const override { return create(fn_); }

  private:
    std::function<void()> fn_;
};

// Takes the node out of its parent (it is destroyed at the end of the frame, and its
// actions with it).
class RemoveSelf final : public ActionInstant {
  public:
    static std::unique_ptr<RemoveSelf> create() { return std::make_unique<RemoveSelf>(); }
    void update(float) override;
    std::unique_ptr<Action> clone() const override { return create(); }
};

class Show final : public ActionInstant {
  public:
    static std::unique_ptr<Show> create() { return std::make_unique<Show>(); }
    void update(float) override;
    std::unique_ptr<Action> clone() const override { return create(); }
};

class Hide final : public ActionInstant {
  public:
    static std::unique_ptr<Hide> create() { return std::make_unique<Hide>(); }
    void update(float) override;
    std::unique_ptr<Action> clone() const override { return create(); }
};

}  // namespace stage
