/*
 * Takes and probes a write lock over one whole file in the data directory. acquire() creates the
 * directory, opens the file, locks it and only then writes the pid, which a refused caller or
 * holder() reads back through readPid(). The open descriptor carries the lock, so the returned
 * object must live as long as the lock is wanted.
 */
#include "service/InstanceLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/storage/DataDir.h"

namespace service {

namespace {
// Zeroed first because open-file-description lock commands require l_pid to be 0; a length of 0
// covers the file however far it grows.
struct flock wholeFile(short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fl;
}

pid_t readPid(int fd) {
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    long pid = std::strtol(buf, nullptr, 10);
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
}
}  // namespace

std::string InstanceLock::pathFor(const std::string& dataDir) {
    std::string dir = dataDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir + "/" + kFileName;
}

InstanceLock::Attempt InstanceLock::acquire(const std::string& dataDir) {
    Attempt result;
    if (!stage::makeDirectories(dataDir)) {
        result.error = "cannot create the data directory " + dataDir + ": " + std::strerror(errno);
        return result;
    }
    const std::string path = pathFor(dataDir);
    // Close-on-exec matters here: a program started later would otherwise inherit the description
    // and keep the lock after this process ends.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.error = "cannot open " + path + ": " + std::strerror(errno);
        return result;
    }
    struct flock fl = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        // Saved at once, since readPid() and close() may change errno.
        const int err = errno;
        if (err == EAGAIN || err == EACCES) {
            result.heldElsewhere = true;
            result.holderPid = readPid(fd);
        } else {
            result.error = "cannot lock " + path + ": " + std::strerror(err);
        }
        ::close(fd);
        return result;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Written only under the lock, so a refused instance cannot overwrite the holder's pid.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock is what counts; the pid is only for status.
    }
    result.lock.reset(new InstanceLock(fd));
    return result;
}

std::optional<pid_t> InstanceLock::holder(const std::string& dataDir) {
    int fd = ::open(pathFor(dataDir).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Nothing is locked: the kernel sets l_type to F_UNLCK if this write lock could be placed,
    // else describes the conflicting one.
    struct flock fl = wholeFile(F_WRLCK);
    std::optional<pid_t> result;
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) result = readPid(fd);
    ::close(fd);
    return result;
}

InstanceLock::~InstanceLock() {
    // Closing the description releases the lock. The file stays: removing it would race with
    // a new instance that has just opened it.
    ::close(fd_);
}

}  // namespace service
