#include "engine/system/MainThreadQueue.h"

namespace stage {

void MainThreadQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

std::size_t MainThreadQueue::runPending() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    // Outside the lock: a task may post more.
    for (auto& task : tasks) task();
    return tasks.size();
}

}  // namespace stage
