/*
 * Includes CommandList.inc twice with different macro bodies, first to declare each command's
 * function and then to build the table that findCommand() searches in order.
 */
#include "Command.h"

namespace ctl {

// These declarations stay outside the unnamed namespace so that they name the functions defined in
// other files.
#define KIRARU_CTL_COMMAND(fn, name, usage, summary) \
    int fn(Context& ctx, const std::vector<std::string>& args);
#include "CommandList.inc"
#undef KIRARU_CTL_COMMAND

namespace {
const Command kCommands[] = {
#define KIRARU_CTL_COMMAND(fn, name, usage, summary) {name, usage, summary, fn},
#include "CommandList.inc"
#undef KIRARU_CTL_COMMAND
};
}  // namespace

std::span<const Command> commands() {
    return kCommands;
}

const Command* findCommand(std::string_view name) {
    for (const Command& c : kCommands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

}  // namespace ctl
