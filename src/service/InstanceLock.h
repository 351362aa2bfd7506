#pragma once
// One alarm service per data directory (and so per user): an open-file-description lock on
// "alarmd.lock" in the data directory, held for the life of the process and released by the
// kernel however the process ends. The holder writes its pid into the file for `status`.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

namespace service {

class InstanceLock {
  public:
    static constexpr const char* kFileName = "alarmd.lock";
    static std::string pathFor(const std::string& dataDir);

    struct Attempt {
        std::unique_ptr<InstanceLock> lock;  // set when this process now holds the lock
        bool heldElsewhere = false;          // another process holds it
        pid_t holderPid = 0;                 // its pid when known
        std::string error;                   // when neither: why the file could not be used
    };
    // Creates the data directory when needed. Never blocks.
    static Attempt acquire(const std::string& dataDir);

    // The running holder's pid (0 when it has not written it yet), or nullopt when no process
    // holds the lock. Only tests the lock; never takes it.
    static std::optional<pid_t> holder(const std::string& dataDir);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    int fd() const { return fd_; }

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace service
