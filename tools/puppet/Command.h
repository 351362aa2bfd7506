#pragma once

#include <cstdio>

namespace puppet::tool {

// Exit statuses of every subcommand.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILURE_ = 1;  // the command ran and failed (bad file, parse error, ...)
constexpr int EXIT_USAGE = 2;     // wrong arguments

struct Command {
    const char* name;
    const char* arguments;  // as shown by --help, e.g. "FILE"
    const char* summary;
    // argv[0] is the subcommand name. Output goes to `out` as JSON; the runtime is started.
    int (*run)(int argc, char** argv, std::FILE* out);
};

// The table, in --help order; terminated by a null name.
extern const Command COMMANDS[];

// Prints "puppet NAME: MESSAGE" and the command's usage line to stderr; returns EXIT_USAGE.
int usageError(const char* name, const char* message);

}  // namespace puppet::tool
