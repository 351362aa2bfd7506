#pragma once
// Starting other programs without a shell: posix_spawn with an argument vector, so nothing in
// a path or a message is ever read as a command.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace service {

struct SpawnOptions {
    bool searchPath = true;   // look argv[0] up in PATH when it has no '/'
    bool newSession = false;  // setsid: not killed with the starting terminal or app
    bool quietStdio = false;  // stdin, stdout and stderr on /dev/null
    bool nullStdin = true;    // stdin on /dev/null (stdout, stderr inherited)
};

// The child's pid, or nullopt with *error set. The caller reaps the child.
std::optional<pid_t> spawnProgram(const std::vector<std::string>& argv, const SpawnOptions& options,
                                  std::string* error = nullptr);

// Runs the program to its end; its exit status, or -1 when it could not start or was killed.
// Standard output is collected into *output when given.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               std::string* error = nullptr);

}  // namespace service
