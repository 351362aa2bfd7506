/*
 * Starts programs through posix_spawn, with no shell in between, so arguments need no quoting.
 * spawnProgram() returns the pid at once and leaves reaping the child to its caller, while
 * runProgram() waits and returns the exit code, collecting standard output if asked. Both rely on
 * spawnWith(), which turns the options into file actions and attributes.
 */
#include "service/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace service {

namespace {
// The pointers refer into argv's strings, so argv must stay alive and unchanged while they are
// used; the null pointer marks the end of the list.
std::vector<char*> argvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> ptrs;
    ptrs.reserve(argv.size() + 1);
    for (const std::string& a : argv) ptrs.push_back(const_cast<char*>(a.c_str()));
    ptrs.push_back(nullptr);
    return ptrs;
}

std::optional<pid_t> spawnWith(const std::vector<std::string>& argv, const SpawnOptions& options,
                               int stdoutFd, std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "no program given";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (options.quietStdio || options.nullStdin)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.quietStdio) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // File actions run in the order added, so a pipe given here replaces /dev/null on descriptor
    // 1. The duplicate does not inherit close-on-exec and survives into the program.
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        posix_spawn_file_actions_addclose(&actions, stdoutFd);
    }
    // The child starts with default signal handling and an empty mask whatever this process
    // has set up (GLib ignores or blocks some).
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.newSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    std::vector<char*> args = argvPointers(argv);
    pid_t pid = 0;
    int rc = options.searchPath ? posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ)
                                : posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0) {
        if (error) *error = "cannot start " + argv[0] + ": " + std::strerror(rc);
        return std::nullopt;
    }
    return pid;
}
}  // namespace

std::optional<pid_t> spawnProgram(const std::vector<std::string>& argv, const SpawnOptions& options,
                                  std::string* error) {
    return spawnWith(argv, options, -1, error);
}

int runProgram(const std::vector<std::string>& argv, std::string* output, std::string* error) {
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps the pipe out of other programs started meanwhile; one holding the write
    // end would delay the end of the output.
    if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    SpawnOptions options;
    auto pid = spawnWith(argv, options, output ? pipeFds[1] : -1, error);
    // The parent's write end is closed before reading, or read() would never see the end. Reading
    // comes before waiting because a child facing a full pipe blocks and cannot exit.
    if (output) {
        ::close(pipeFds[1]);
        if (pid) {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
                if (n > 0) output->append(buf, static_cast<size_t>(n));
            }
        }
        ::close(pipeFds[0]);
    }
    if (!pid) return -1;
    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // Exit codes are 0 to 255, so -1 stands apart: not started, not waited for, or ended by a
    // signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace service
