/*
 * Ties actions to a schedule on their node. runAction creates an ActionList when the node has none
 * and gives it to the scheduled callback, which keeps it alive; the static map holds weak
 * references for lookup only. The stop calls empty slots in the list, and tick erases those slots
 * after its pass. When the schedule is dropped, the list's destructor stops what was unfinished.
 */
#include "engine/actions/ActionManager.h"

#include <unordered_map>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Node.h"

namespace stage {

namespace {

constexpr const char* kScheduleKey = "stage.actions";

struct ActionList {
    std::vector<std::shared_ptr<Action>> actions;

    void tick(float dt) {
        // Actions started during this tick wait for the next one; an action may stop others
        // (or all of them, or remove the node) from inside its step.
        const size_t count = actions.size();
        for (size_t i = 0; i < count && i < actions.size(); ++i) {
            // A copy of the pointer, not a reference: the step may empty this slot or grow the
            // vector, and the action must outlive its own call.
            std::shared_ptr<Action> a = actions[i];
            if (!a || a->isDone()) continue;
            a->step(dt);
            if (a->isDone()) {
                a->stop();
                // The slot may already have been emptied from inside step or stop.
                if (i < actions.size() && actions[i] == a) actions[i] = nullptr;
            }
        }
        std::erase(actions, nullptr);
    }

    ~ActionList() {
        for (auto& a : actions) {
            if (a && !a->isDone()) a->stop();
        }
    }
};

// The list of each node lives in the node's schedule; this only finds it. An entry whose
// schedule is gone has expired and is replaced on the next runAction.
std::unordered_map<const Node*, std::weak_ptr<ActionList>>& lists() {
    static std::unordered_map<const Node*, std::weak_ptr<ActionList>> map;
    return map;
}

std::shared_ptr<ActionList> find(const Node* target) {
    if (!target) return nullptr;
    auto& map = lists();
    auto it = map.find(target);
    if (it == map.end()) return nullptr;
    std::shared_ptr<ActionList> list = it->second.lock();
    // The map is keyed by address, so an entry can outlast its node; both checks keep a dead list
    // from being reused.
    if (!list || !target->isScheduled(kScheduleKey)) {
        map.erase(it);
        return nullptr;
    }
    return list;
}

}  // namespace

Action* ActionManager::runAction(Node* target, std::unique_ptr<Action> action) {
    if (!target || !action || !Director::getInstance()) return nullptr;
    std::shared_ptr<ActionList> list = find(target);
    if (!list) {
        auto& map = lists();
        // Expired entries are otherwise removed only when looked up, so a large map is swept
        // before it grows.
        if (map.size() > 256)
            std::erase_if(map, [](const auto& kv) { return kv.second.expired(); });
        list = std::make_shared<ActionList>();
        map[target] = list;
        target->schedule([list](float dt) { list->tick(dt); }, 0, kScheduleKey);
    }
    std::shared_ptr<Action> shared(std::move(action));
    // Started at once, so start values are read from the node now and not at the first tick.
    shared->startWithTarget(target);
    list->actions.push_back(shared);
    return shared.get();
}

void ActionManager::stopAction(Node* target, Action* action) {
    std::shared_ptr<ActionList> list = find(target);
    if (!list) return;
    for (auto& a : list->actions) {
        if (a.get() == action) {
            // Moving out leaves a null slot and erases nothing, so the indexes of a tick in
            // progress stay valid.
            std::shared_ptr<Action> keep = std::move(a);
            if (!keep->isDone()) keep->stop();
        }
    }
}

void ActionManager::stopActionByTag(Node* target, int tag) {
    std::shared_ptr<ActionList> list = find(target);
    // Untagged actions carry kInvalidTag, so searching for it would match them.
    if (!list || tag == Action::kInvalidTag) return;
    for (auto& a : list->actions) {
        if (a && a->getTag() == tag) {
            std::shared_ptr<Action> keep = std::move(a);
            if (!keep->isDone()) keep->stop();
            // Only the first match in start order is stopped.
            return;
        }
    }
}

void ActionManager::stopAllActions(Node* target) {
    std::shared_ptr<ActionList> list = find(target);
    if (!list) return;
    for (auto& a : list->actions) {
        if (!a) continue;
        std::shared_ptr<Action> keep = std::move(a);
        if (!keep->isDone()) keep->stop();
    }
}

Action* ActionManager::getActionByTag(const Node* target, int tag) {
    std::shared_ptr<ActionList> list = find(target);
    if (!list || tag == Action::kInvalidTag) return nullptr;
    for (auto& a : list->actions) {
        if (a && a->getTag() == tag) return a.get();
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActions(const Node* target) {
    std::shared_ptr<ActionList> list = find(target);
    if (!list) return 0;
    size_t n = 0;
    for (const auto& a : list->actions) n += a && !a->isDone() ? 1 : 0;
    return n;
}

}  // namespace stage
