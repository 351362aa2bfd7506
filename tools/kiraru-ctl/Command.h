#pragma once
// The kiraru-ctl command table. To add a command: write
//     int runSomething(ctl::Context&, const std::vector<std::string>& args);
// in its own file in this folder (any *.cpp here is built), and add one
// KIRARU_CTL_COMMAND line to CommandList.inc. The help text is built from the
// table, so the new command shows up in --help by itself.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Context.h"

namespace ctl {

using CommandFn = int (*)(Context& ctx, const std::vector<std::string>& args);

struct Command {
    std::string_view name;     // one word: "draw-voice", "care" (sub-commands are its arguments)
    std::string_view usage;    // arguments after the name
    std::string_view summary;  // what it prints or does (may hold "\n" for more lines)
    CommandFn run;
};

std::span<const Command> commands();
const Command* findCommand(std::string_view name);

}  // namespace ctl
