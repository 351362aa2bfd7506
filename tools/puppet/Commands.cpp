#include "Command.h"

namespace puppet::tool {

int runJson(int argc, char** argv, std::FILE* out);

// One line per subcommand.
const Command COMMANDS[] = {
    {"json", "FILE",
     "parse FILE with the runtime's reader; print {\"value\": TREE}, or {\"error\": MESSAGE, "
     "\"line\": N} (exit 1) for a parse error, or {\"error\": \"no value\"} (exit 1)",
     runJson},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace puppet::tool
