/*
 * Runs callbacks and node updates each frame, or once their interval has built up. Entries sit in
 * one list in the order they were added, and update walks it by index while callbacks may add or
 * cancel entries. Cancelling therefore only marks an entry, and purge erases the marked ones when
 * no update is in progress. Targets are raw pointers, so a node's entries must be cancelled before
 * the node is destroyed.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace stage {

namespace {
// Float frame times summed 60 times fall a hair short of 1.0.
constexpr double kSlack = 1e-4;
}  // namespace

// The new entry starts with elapsed at 0, so rescheduling a running timer also restarts its wait.
void Scheduler::add(std::shared_ptr<Entry> entry) {
    if (entry->target) entry->target->hasSchedules_ = true;
    // Rescheduling a key replaces it (keeps the new interval).
    for (auto& e : entries_) {
        if (!e->removed && e->target == entry->target && e->isUpdate == entry->isUpdate &&
            e->key == entry->key) {
            e->removed = true;
        }
    }
    entries_.push_back(std::move(entry));
}

void Scheduler::schedule(Callback callback, Node* target, float interval, const std::string& key) {
    auto e = std::make_shared<Entry>();
    e->callback = std::move(callback);
    e->target = target;
    e->key = key;
    e->interval = interval > 0 ? interval : 0;
    add(std::move(e));
}

void Scheduler::scheduleOnce(Callback callback, Node* target, float delay, const std::string& key) {
    auto e = std::make_shared<Entry>();
    e->callback = std::move(callback);
    e->target = target;
    e->key = key;
    e->interval = delay > 0 ? delay : 0;
    e->once = true;
    add(std::move(e));
}

// The key stays empty, so a second call for the same node replaces the first. isUpdate keeps the
// entry apart from a timer whose key is empty.
void Scheduler::scheduleUpdate(Node* target) {
    auto e = std::make_shared<Entry>();
    e->target = target;
    e->isUpdate = true;
    add(std::move(e));
}

void Scheduler::unschedule(const std::string& key, const Node* target) {
    for (auto& e : entries_) {
        if (e->target == target && !e->isUpdate && e->key == key) e->removed = true;
    }
    purge();
}

void Scheduler::unscheduleUpdate(const Node* target) {
    for (auto& e : entries_) {
        if (e->target == target && e->isUpdate) e->removed = true;
    }
    purge();
}

void Scheduler::unscheduleAllForTarget(const Node* target) {
    for (auto& e : entries_) {
        if (e->target == target) e->removed = true;
    }
    purge();
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
        return !e->removed && e->target == target && !e->isUpdate && e->key == key;
    });
}

size_t Scheduler::size() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->removed; }));
}

// Erasing during update would shift the indexes it walks, so the outermost update purges at its
// end instead.
void Scheduler::purge() {
    if (updating_) return;
    std::erase_if(entries_, [](const auto& e) { return e->removed; });
}

void Scheduler::update(float dt) {
    ++updating_;
    // Entries added by a callback wait for the next frame.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        // Holds its own reference, because a callback may add entries and make the vector
        // reallocate.
        std::shared_ptr<Entry> e = entries_[i];
        if (e->removed) continue;
        // Skipped before elapsed grows, so a timer gains no time while its node is not running.
        if (e->target && !e->target->isRunning()) continue;
        if (e->isUpdate) {
            e->target->update(dt);
            continue;
        }
        e->elapsed += dt;
        if (e->interval > 0 && e->elapsed + kSlack < e->interval) continue;
        // With an interval of 0.5 and 0.52 elapsed, the callback gets 0.52 and 0.02 is kept for
        // the next round.
        const float fired = static_cast<float>(e->interval > 0 ? e->elapsed : dt);
        if (e->interval > 0) {
            e->elapsed -= e->interval;
            // After a long stall fire once, not in a burst.
            if (e->elapsed >= e->interval) e->elapsed = 0;
        }
        // Marked before the call, so a one-shot entry no longer counts as scheduled inside its own
        // callback.
        if (e->once) e->removed = true;
        e->callback(fired);
    }
    --updating_;
    purge();
}

}  // namespace stage
