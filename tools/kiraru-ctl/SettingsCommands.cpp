// get, set, keys: the saved settings as JSON.

#include "Args.h"
#include "Context.h"
#include "Json.h"

namespace ctl {
namespace {

// Reads, writes and lists the saved settings, printing JSON. The store is typed, so get and set
// need --type, which parseType maps to the enum that picks the parser, the store call and the JSON
// form; keys takes the type from each entry instead. Arguments are checked before ctx.store() is
// asked for, so a usage error is reported without touching the settings. A null store ends the
// command with kFailure.
std::optional<stage::SettingType> parseType(std::string_view text) {
    if (text == "int") return stage::SettingType::Int;
    if (text == "bool") return stage::SettingType::Bool;
    if (text == "string") return stage::SettingType::String;
    return std::nullopt;
}

}  // namespace

// Prints a bare JSON value, not an object: 5, true or "text". Each type has its own branch because
// the default has to be parsed as that type before it can be passed to the getter.
int runGet(Context& ctx, const std::vector<std::string>& args) {
    std::string error;
    auto parsed = parseArgs(args, {"type", "default"}, {}, &error);
    if (!parsed) return ctx.usageError(error);
    if (parsed->positional.size() != 1) return ctx.usageError("get takes one KEY");
    auto type = parseType(parsed->option("type").value_or(""));
    if (!type) return ctx.usageError("--type must be int, bool or string");
    // A reference into parsed, which therefore has to stay alive and unchanged until the command
    // is done.
    const std::string& key = parsed->positional[0];
    const std::optional<std::string> fallback = parsed->option("default");

    JsonWriter json;
    switch (*type) {
        case stage::SettingType::Int: {
            // The default when --default is absent: 0 here, false for a bool.
            int32_t def = 0;
            if (fallback) {
                auto v = parseInt32(*fallback);
                // A default that does not parse is refused even if the key is saved and the
                // default would not have been used.
                if (!v) return ctx.usageError("--default must be a 32-bit integer");
                def = *v;
            }
            stage::SettingsStore* s = ctx.store();
            if (!s) return kFailure;
            json.value(s->getInt(key, def));
            break;
        }
        case stage::SettingType::Bool: {
            bool def = false;
            if (fallback) {
                auto v = parseBool(*fallback);
                if (!v) return ctx.usageError("--default must be true or false");
                def = *v;
            }
            stage::SettingsStore* s = ctx.store();
            if (!s) return kFailure;
            json.value(s->getBool(key, def));
            break;
        }
        case stage::SettingType::String: {
            stage::SettingsStore* s = ctx.store();
            if (!s) return kFailure;
            json.value(s->getString(key, fallback.value_or("")));
            break;
        }
    }
    return ctx.print(json);
}

// Saves one value and echoes it as {"key": ..., "value": ...}. The echo is the parsed value, so an
// int is printed as a number and a bool as true or false, not as the text that was typed.
int runSet(Context& ctx, const std::vector<std::string>& args) {
    std::string error;
    auto parsed = parseArgs(args, {"type"}, {}, &error);
    if (!parsed) return ctx.usageError(error);
    if (parsed->positional.size() != 2) return ctx.usageError("set takes KEY and VALUE");
    auto type = parseType(parsed->option("type").value_or(""));
    if (!type) return ctx.usageError("--type must be int, bool or string");
    const std::string& key = parsed->positional[0];
    const std::string& text = parsed->positional[1];
    if (key.empty()) return ctx.usageError("KEY must not be empty");

    JsonWriter json;
    // Begun early and left open at "value"; the switch below supplies the value. On the error
    // returns in between, the half-built object is dropped unprinted.
    json.beginObject().field("key", key).key("value");
    std::optional<int32_t> number;
    std::optional<bool> flag;
    // The assignment inside the condition keeps the parsed value for the switch. The test asks
    // whether the optional holds something, not what it holds, so 0 passes, as does false for a
    // bool.
    if (*type == stage::SettingType::Int && !(number = parseInt32(text))) {
        return ctx.usageError("VALUE must be a 32-bit integer, not '" + text + "'");
    }
    if (*type == stage::SettingType::Bool && !(flag = parseBool(text))) {
        return ctx.usageError("VALUE must be true or false, not '" + text + "'");
    }
    stage::SettingsStore* s = ctx.store();
    if (!s) return kFailure;
    bool saved = false;
    switch (*type) {
        case stage::SettingType::Int:
            // Dereferencing is valid because the checks above have returned for an int or bool
            // that did not parse.
            saved = s->setInt(key, *number);
            json.value(*number);
            break;
        case stage::SettingType::Bool:
            saved = s->setBool(key, *flag);
            json.value(*flag);
            break;
        case stage::SettingType::String:
            saved = s->setString(key, text);
            json.value(text);
            break;
    }
    // The JSON is printed only after the save has succeeded, so output on stdout means the value
    // was stored.
    if (!saved) return ctx.failure("could not save " + key);
    return ctx.print(json.endObject());
}

int runKeys(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return ctx.usageError("keys takes no arguments");
    stage::SettingsStore* s = ctx.store();
    if (!s) return kFailure;
    JsonWriter json;
    json.beginObject();
    for (const stage::SettingEntry& e : s->entries()) {
        json.key(e.key);
        switch (e.value.type) {
            case stage::SettingType::Int:
                json.value(e.value.number);
                break;
            case stage::SettingType::Bool:
                // A bool entry keeps its value in the number member; anything but 0 prints as
                // true.
                json.value(e.value.number != 0);
                break;
            case stage::SettingType::String:
                json.value(e.value.text);
                break;
        }
    }
    return ctx.print(json.endObject());
}

}  // namespace ctl
