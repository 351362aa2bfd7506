// puppet — inspects and scripts the model runtime from the command line.
// Exit status: 0 success, 1 the command failed, 2 usage error.

#include <cstdio>
#include <cstring>

#include "Command.h"
#include "engine/system/Version.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/util/UtDebug.h"

namespace puppet::tool {

namespace {

// Walks the table up to the entry whose name is null. The result points into the table, so the
// caller does not free it.
const Command* findCommand(const char* name) {
    for (const Command* c = COMMANDS; c->name; ++c) {
        if (std::strcmp(c->name, name) == 0) return c;
    }
    return nullptr;
}

// The caller picks the stream: standard output when help was asked for, standard error when the
// command is missing.
void printHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: puppet COMMAND [ARGS...]\n"
                 "       puppet --help | --version\n\n"
                 "Inspects and scripts the model runtime. Results are printed as JSON on\n"
                 "standard output; exit status 0 on success, 1 when the command fails,\n"
                 "2 on a usage error.\n\ncommands:\n");
    for (const Command* c = COMMANDS; c->name; ++c) {
        std::fprintf(out, "  %s %s\n      %s\n", c->name, c->arguments, c->summary);
    }
}

// Every line of the runtime's log goes to standard error: standard output holds only JSON.
void logToStderr(const char* line, void*) {
    const size_t n = std::strlen(line);
    // Adds a newline only where one is missing, so "abc" and "abc\n" both give one line. The n ==
    // 0 test comes first because line[n - 1] would lie outside an empty string.
    std::fprintf(stderr, "puppet: %s%s", line, n == 0 || line[n - 1] != '\n' ? "\n" : "");
}

bool asksForHelp(int argc, char** argv) {
    // Starts at 1 because argv[0] is the command's name here. Every later argument counts, even
    // one standing where an option's value would be.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

}  // namespace

// Returns the exit status so that a command can write "return usageError(...)". A name not in the
// table prints the message without the usage line.
int usageError(const char* name, const char* message) {
    std::fprintf(stderr, "puppet %s: %s\n", name, message);
    if (const Command* c = findCommand(name)) {
        std::fprintf(stderr, "usage: puppet %s %s\n", c->name, c->arguments);
    }
    return EXIT_USAGE;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        printHelp(stderr);
        return EXIT_USAGE;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        printHelp(stdout);
        return EXIT_OK;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("puppet %s\n", stage::versionText());
        return EXIT_OK;
    }
    const Command* command = findCommand(argv[1]);
    if (!command) {
        std::fprintf(stderr, "puppet: unknown command '%s' (see puppet --help)\n", argv[1]);
        return EXIT_USAGE;
    }
    // A file named like an option is reached as ./--help.
    if (asksForHelp(argc - 1, argv + 1)) {
        std::printf("usage: puppet %s %s\n\n%s\n", command->name, command->arguments,
                    command->summary);
        return EXIT_OK;
    }
    // Set before init so that whatever the runtime logs while starting already goes to standard
    // error.
    UtDebug::setSink(&logToStderr, nullptr);
    Puppet::init(nullptr);
    // The arguments are shifted by one so that the command finds its own name in argv[0] and its
    // arguments from 1: "puppet render a.moc" arrives as argc 2.
    int status = command->run(argc - 1, argv + 1, stdout);
    // The runtime ends only after the command has returned, so a command must delete its models
    // before that, as runRender does.
    Puppet::dispose();
    std::fflush(stdout);
    return status;
}

}  // namespace puppet::tool

int main(int argc, char** argv) {
    return puppet::tool::run(argc, argv);
}
