#pragma once
// Argument helpers for kiraru-ctl commands.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ctl {

// A command's arguments split into positionals and "--name value" options
// ("--name=value" too). Only the names in `valueOptions` take a value; names
// in `flags` take none; any other "--name" is an error.
struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> options;  // name without "--"
    std::vector<std::string> flags;

    bool has(std::string_view name) const { return options.count(name) != 0; }
    bool hasFlag(std::string_view name) const;
    std::optional<std::string> option(std::string_view name) const;
};

// On error returns nullopt and sets *error to a one-line message.
std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args,
                                    const std::vector<std::string_view>& valueOptions,
                                    const std::vector<std::string_view>& flags, std::string* error);

// Whole-string decimal integers (optional sign); nullopt on anything else.
std::optional<int64_t> parseInt64(std::string_view text);
std::optional<int32_t> parseInt32(std::string_view text);
// "true"/"false"/"1"/"0".
std::optional<bool> parseBool(std::string_view text);

}  // namespace ctl
