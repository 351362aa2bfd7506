/*
 * Keeps touch and custom listeners in one list and calls them in priority order. Adding a listener
 * stamps it with a running number; removing one marks it and leaves the erasing to purge, which
 * waits while a dispatch is under way. Both dispatch calls loop over a sorted copy built by
 * ordered, so handlers may change the shared list meanwhile. dispatching_ counts nested dispatches
 * and has to be back at zero before marked listeners are erased.
 */
#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Node.h"

namespace stage {

namespace {

// Drawing order of every node under `root`: children below z 0, the node,
// then the rest, as Node::visit draws them.
void numberNodes(const Node* node, std::unordered_map<const Node*, int>& order, int& next) {
    // getChildren returns the children sorted by z order, so the negative ones come first and one
    // index serves both loops. A node with children at z -1 and z 0 gets number 1, the children 0
    // and 2.
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        numberNodes(children[i].get(), order, next);
    }
    order[node] = next++;
    for (; i < children.size(); ++i) numberNodes(children[i].get(), order, next);
}

}  // namespace

void EventDispatcher::addEventListenerWithFixedPriority(std::shared_ptr<EventListener> listener,
                                                        int priority) {
    // Unsuitable input is dropped silently. A stored priority of 0 marks a node-bound listener, so
    // accepting it here would give one that has no node and is skipped by ordered.
    if (!listener || listener->registered_ || priority == 0) return;
    listener->registered_ = true;
    listener->removed_ = false;
    listener->fixedPriority_ = priority;
    listener->node_ = nullptr;
    listener->order_ = nextOrder_++;
    listeners_.push_back(std::move(listener));
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(
    std::shared_ptr<EventListener> listener, Node* node) {
    if (!listener || listener->registered_ || !node) return;
    listener->registered_ = true;
    listener->removed_ = false;
    listener->fixedPriority_ = 0;
    // A plain pointer that keeps nothing alive: the destructor of Node calls
    // removeEventListenersForTarget so that it does not dangle.
    listener->node_ = node;
    listener->order_ = nextOrder_++;
    listeners_.push_back(std::move(listener));
}

EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& name, std::function<void(EventCustom*)> callback, int priority) {
    auto listener = EventListenerCustom::create(name, std::move(callback));
    EventListenerCustom* handle = listener.get();
    // Turns 0 into 1 because a refused listener would be destroyed on return, leaving the handle
    // dangling. The list owns the listener, so the handle is good only until it is removed and
    // purged.
    addEventListenerWithFixedPriority(listener, priority == 0 ? 1 : priority);
    return handle;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    for (auto& l : listeners_) {
        if (l.get() == listener) {
            // Marking is enough to silence the listener at once, even in a dispatch that already
            // holds it in its sorted copy.
            l->removed_ = true;
            l->registered_ = false;
        }
    }
    purge();
}

void EventDispatcher::removeEventListenersForTarget(const Node* node) {
    for (auto& l : listeners_) {
        if (l->node_ == node) {
            l->removed_ = true;
            l->registered_ = false;
            // Cleared now because the node may be in its destructor while the marked entry still
            // waits for purge.
            l->node_ = nullptr;
        }
    }
    purge();
}

void EventDispatcher::removeCustomEventListeners(const std::string& name) {
    for (auto& l : listeners_) {
        if (l->kind() == EventListener::Kind::Custom &&
            static_cast<EventListenerCustom*>(l.get())->name_ == name) {
            l->removed_ = true;
            l->registered_ = false;
        }
    }
    purge();
}

size_t EventDispatcher::listenerCount() const {
    return static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                             [](const auto& l) { return !l->removed_; }));
}

void EventDispatcher::purge() {
    // Inside a dispatch this does nothing; each dispatch calls purge again at its end, and the
    // outermost one finds the count at 0 and erases.
    if (dispatching_) return;
    std::erase_if(listeners_, [](const auto& l) { return l->removed_; });
}

// Hands out shared pointers, so a listener removed by a handler stays alive until the loop over
// the result ends.
std::vector<std::shared_ptr<EventListener>> EventDispatcher::ordered(EventListener::Kind kind,
                                                                     Node* scene) const {
    std::vector<std::shared_ptr<EventListener>> out;
    bool anyGraph = false;
    for (const auto& l : listeners_) {
        if (l->kind() != kind || l->removed_) continue;
        if (!l->fixedPriority_) {
            if (!l->node_ || !l->node_->isRunning()) continue;
            anyGraph = true;
        }
        out.push_back(l);
    }
    std::unordered_map<const Node*, int> drawOrder;
    // Numbering walks the whole tree, so it is done only when a node-bound listener needs it.
    if (anyGraph && scene) {
        int next = 0;
        numberNodes(scene, drawOrder, next);
    }
    // Pairs compare by group first, then by the value within it. Priorities -5 and 3 and a node
    // with drawing index 7 give {0, -5}, {2, 3} and {1, -7}, so the order is -5, the node, 3.
    auto rank = [&](const EventListener& l) -> std::pair<int, int> {
        if (l.fixedPriority_ < 0) return {0, l.fixedPriority_};
        if (l.fixedPriority_ > 0) return {2, l.fixedPriority_};
        auto it = drawOrder.find(l.node_);
        // Front-most first: the higher the drawing index, the earlier.
        return {1, it == drawOrder.end() ? 1 : -it->second};
    };
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        const auto ra = rank(*a), rb = rank(*b);
        if (ra != rb) return ra < rb;
        // Equal ranks run in the order they were added.
        return a->order_ < b->order_;
    });
    // Scene-graph listeners of nodes outside the scene being dispatched to
    // (an old scene fading out) do not hear.
    if (scene) {
        std::erase_if(
            out, [&](const auto& l) { return !l->fixedPriority_ && !drawOrder.count(l->node_); });
    }
    return out;
}

void EventDispatcher::dispatchCustomEvent(const std::string& name, void* data) {
    ++dispatching_;
    EventCustom event(name, data);
    for (const auto& l : ordered(EventListener::Kind::Custom, nullptr)) {
        auto* custom = static_cast<EventListenerCustom*>(l.get());
        // Checked again here because an earlier handler may have removed or disabled this listener
        // after the sorted copy was made.
        if (custom->removed_ || !custom->isEnabled() || custom->name_ != name) continue;
        custom->callback_(&event);
        if (event.isStopped()) break;
    }
    --dispatching_;
    purge();
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches,
                                      Node* scene) {
    if (touches.empty()) return;
    ++dispatching_;
    std::vector<Touch*> remaining = touches;
    Event event;

    for (Touch* touch : touches) {
        // Sorted afresh for each touch, so listeners added or removed while handling one finger
        // count for the next.
        for (const auto& l : ordered(EventListener::Kind::TouchOneByOne, scene)) {
            auto* one = static_cast<EventListenerTouchOneByOne*>(l.get());
            if (one->removed_ || !one->isEnabled()) continue;
            bool swallowed = false;
            if (phase == TouchPhase::Began) {
                if (one->onTouchBegan && one->onTouchBegan(touch, &event)) {
                    one->claimed_.push_back(touch->getID());
                    swallowed = one->swallow_;
                }
            } else {
                // Later phases reach a listener only if it claimed this touch id, wherever the
                // finger is by now.
                auto it = std::find(one->claimed_.begin(), one->claimed_.end(), touch->getID());
                if (it == one->claimed_.end()) continue;
                const auto& handler = phase == TouchPhase::Moved   ? one->onTouchMoved
                                      : phase == TouchPhase::Ended ? one->onTouchEnded
                                                                   : one->onTouchCancelled;
                // Erased before the handler runs, since a handler that dispatches touches itself
                // could change claimed_ and invalidate the iterator.
                if (phase != TouchPhase::Moved) one->claimed_.erase(it);
                if (handler) handler(touch, &event);
                swallowed = one->swallow_;
            }
            if (swallowed) {
                // Taken out of the copy, as the outer loop is still walking the original list.
                std::erase(remaining, touch);
                break;
            }
            if (event.isStopped()) break;
        }
    }

    if (!remaining.empty() && !event.isStopped()) {
        for (const auto& l : ordered(EventListener::Kind::TouchAllAtOnce, scene)) {
            auto* all = static_cast<EventListenerTouchAllAtOnce*>(l.get());
            if (all->removed_ || !all->isEnabled()) continue;
            const auto& handler = phase == TouchPhase::Began   ? all->onTouchesBegan
                                  : phase == TouchPhase::Moved ? all->onTouchesMoved
                                  : phase == TouchPhase::Ended ? all->onTouchesEnded
                                                               : all->onTouchesCancelled;
            if (handler) handler(remaining, &event);
            if (event.isStopped()) break;
        }
    }
    --dispatching_;
    purge();
}

}  // namespace stage
