#pragma once
// Touch and custom events.
//
// Touch listeners come in two kinds: one-by-one (a touch at a time; a
// listener whose began handler returns true claims the touch and gets its
// moves and end; with swallowing on, nobody after it sees that touch) and
// all-at-once (every touch not swallowed, as a list). One-by-one listeners
// are asked first, then all-at-once ones. Within each kind the order is:
// fixed priority below 0 (lower first), then scene-graph priority
// (front-most node first), then fixed priority above 0 (lower first).
// Scene-graph listeners hear only while their node is running; they go away
// with the node. Fixed listeners stay until removed.
//
// Custom events are dispatched by name to fixed-priority listeners, lower
// priority first. Listeners may be added or removed from inside a handler.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Touch.h"

namespace stage {

class Node;

class Event {
  public:
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

  private:
    bool stopped_ = false;
};

class EventCustom : public Event {
  public:
    EventCustom(std::string name, void* data) : name_(std::move(name)), data_(data) {}
    const std::string& getEventName() const { return name_; }
    void* getUserData() const { return data_; }

  private:
    std::string name_;
    void* data_;
};

class EventListener {
  public:
    enum class Kind { TouchOneByOne, TouchAllAtOnce, Custom };
    explicit EventListener(Kind kind) : kind_(kind) {}
    virtual ~EventListener() = default;
    Kind kind() const { return kind_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

  private:
    friend class EventDispatcher;
    Kind kind_;
    bool enabled_ = true;
    bool registered_ = false;
    bool removed_ = false;
    int fixedPriority_ = 0;  // 0: scene-graph priority
    Node* node_ = nullptr;
    uint64_t order_ = 0;
};

class EventListenerTouchOneByOne : public EventListener {
  public:
    EventListenerTouchOneByOne() : EventListener(Kind::TouchOneByOne) {}
    static std::shared_ptr<EventListenerTouchOneByOne> create() {
        return std::make_shared<EventListenerTouchOneByOne>();
    }
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

  private:
    friend class EventDispatcher;
    bool swallow_ = false;
    std::vector<int> claimed_;  // touch ids whose began this listener accepted
};

class EventListenerTouchAllAtOnce : public EventListener {
  public:
    EventListenerTouchAllAtOnce() : EventListener(Kind::TouchAllAtOnce) {}
    static std::shared_ptr<EventListenerTouchAllAtOnce> create() {
        return std::make_shared<EventListenerTouchAllAtOnce>();
    }
    using Handler = std::function<void(const std::vector<Touch*>&, Event*)>;
    Handler onTouchesBegan, onTouchesMoved, onTouchesEnded, onTouchesCancelled;
};

class EventListenerCustom : public EventListener {
  public:
    EventListenerCustom(std::string name, std::function<void(EventCustom*)> cb)
        : EventListener(Kind::Custom), name_(std::move(name)), callback_(std::move(cb)) {}
    static std::shared_ptr<EventListenerCustom> create(std::string name,
                                                       std::function<void(EventCustom*)> cb) {
        return std::make_shared<EventListenerCustom>(std::move(name), std::move(cb));
    }
    const std::string& eventName() const { return name_; }

  private:
    friend class EventDispatcher;
    std::string name_;
    std::function<void(EventCustom*)> callback_;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventDispatcher {
  public:
    // priority must not be 0 (that value means scene-graph priority).
    void addEventListenerWithFixedPriority(std::shared_ptr<EventListener> listener, int priority);
    void addEventListenerWithSceneGraphPriority(std::shared_ptr<EventListener> listener,
                                                Node* node);
    // Shorthand: a fixed-priority (1 unless given) custom listener.
    EventListenerCustom* addCustomEventListener(const std::string& name,
                                                std::function<void(EventCustom*)> callback,
                                                int priority = 1);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(const Node* node);
    void removeCustomEventListeners(const std::string& name);
    size_t listenerCount() const;

    void dispatchCustomEvent(const std::string& name, void* data = nullptr);

    // `scene` orders scene-graph listeners (front-most first); touches are
    // the fingers whose state changed.
    void dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches, Node* scene);

  private:
    void purge();
    std::vector<std::shared_ptr<EventListener>> ordered(EventListener::Kind kind,
                                                        Node* scene) const;

    std::vector<std::shared_ptr<EventListener>> listeners_;
    uint64_t nextOrder_ = 0;
    int dispatching_ = 0;
};

}  // namespace stage
