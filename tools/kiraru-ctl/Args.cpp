/*
 * Splits a command's arguments into positionals, valued options and flags in one pass from left to
 * right, and converts text to numbers and booleans strictly. Bad input comes back as nullopt;
 * parseArgs also sets a message, while the number and boolean parsers leave the wording to the
 * caller. parseInt32 is built on parseInt64, so both accept the same spelling.
 */
#include "Args.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace ctl {

bool ParsedArgs::hasFlag(std::string_view name) const {
    return std::find(flags.begin(), flags.end(), name) != flags.end();
}

std::optional<std::string> ParsedArgs::option(std::string_view name) const {
    // The map's std::less<> comparator allows this lookup by string_view without building a
    // std::string.
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args,
                                    const std::vector<std::string_view>& valueOptions,
                                    const std::vector<std::string_view>& flags,
                                    std::string* error) {
    ParsedArgs out;
    const auto known = [](const std::vector<std::string_view>& list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    bool onlyPositional = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "--" ends the options; a lone "-" or a negative number is a value.
        if (onlyPositional || a.size() < 3 || a.compare(0, 2, "--") != 0) {
            // The first "--" is dropped and makes all later arguments positional, so a second "--"
            // is kept as a value.
            if (a == "--" && !onlyPositional) {
                onlyPositional = true;
                continue;
            }
            out.positional.push_back(a);
            continue;
        }
        std::string name = a.substr(2);
        std::optional<std::string> inlineValue;
        // Only the first '=' splits: "--message=a=b" gives the value "a=b", and "--message=" gives
        // an empty value, not a missing one.
        if (size_t eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        if (known(valueOptions, name)) {
            if (inlineValue) {
                out.options[name] = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Takes the next argument whatever it looks like, even one starting with "--". A
                // repeated option keeps its last value.
                out.options[name] = args[++i];
            } else {
                *error = "--" + name + " needs a value";
                return std::nullopt;
            }
        } else if (known(flags, name) && !inlineValue) {
            out.flags.push_back(name);
        } else {
            *error = "unknown option --" + name;
            return std::nullopt;
        }
    }
    return out;
}

std::optional<int64_t> parseInt64(std::string_view text) {
    // std::from_chars accepts a leading '-' but no '+', so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Requiring ptr at the end refuses "12a", where parsing stops at the 'a'; a number too large
    // for 64 bits sets ec.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<int32_t> parseInt32(std::string_view text) {
    // Parsing in 64 bits first lets 2147483648 be recognised as out of range instead of wrapping.
    std::optional<int64_t> v = parseInt64(text);
    if (!v || *v < std::numeric_limits<int32_t>::min() ||
        *v > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*v);
}

std::optional<bool> parseBool(std::string_view text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

}  // namespace ctl
