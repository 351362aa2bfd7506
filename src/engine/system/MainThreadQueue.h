#pragma once
// Work handed to the main thread from any other thread: post() from anywhere, runPending() on
// the main thread (the director does it at the start of each frame; a host without the frame
// loop calls it itself). Tasks posted while the queue runs wait for the next run.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace stage {

class MainThreadQueue {
  public:
    void post(std::function<void()> task);
    // Runs what was posted before this call, in posting order; returns how many ran.
    std::size_t runPending();

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace stage
