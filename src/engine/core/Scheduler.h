#pragma once
// Per-frame and interval callbacks, driven by the director's frame clock.
//
// A callback tied to a node runs only while that node is running (in the
// running scene); schedules made before the node enters wait for it. The
// node's exit removes them. The director does not tick the scheduler while
// paused, so nothing fires then.
//
// Interval timers keep the remainder: a 1.0 s timer fires every 60th frame
// at 60 fps, not every 61st after float round-off.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage {

class Node;

class Scheduler {
  public:
    using Callback = std::function<void(float)>;

    // interval 0: every frame. A target of nullptr runs unconditionally.
    void schedule(Callback callback, Node* target, float interval, const std::string& key);
    void scheduleOnce(Callback callback, Node* target, float delay, const std::string& key);
    void scheduleUpdate(Node* target);  // target->update(dt) every frame
    void unschedule(const std::string& key, const Node* target);
    void unscheduleUpdate(const Node* target);
    void unscheduleAllForTarget(const Node* target);
    bool isScheduled(const std::string& key, const Node* target) const;

    void update(float dt);
    size_t size() const;

  private:
    struct Entry {
        Callback callback;
        Node* target = nullptr;
        std::string key;
        double interval = 0;
        double elapsed = 0;
        bool once = false;
        bool isUpdate = false;
        bool removed = false;
    };
    void add(std::shared_ptr<Entry> entry);
    void purge();

    std::vector<std::shared_ptr<Entry>> entries_;
    int updating_ = 0;
};

}  // namespace stage
