#pragma once
// Running the app headless on a script: each command's JSON answer, parsed. The script goes
// through a file (the app reads it with --script), the environment gets the given time zone.
//
//   auto run = runScenario(dataDir, {"clock 1798185600", "wait 0.5", "screen"}, {"--seed", "3"});
//   run.answers[2]["screen"].GetString()

#include <rapidjson/document.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/ToolRun.h"

namespace kiraru::test {

struct ScenarioRun {
    ToolRun tool;
    std::vector<rapidjson::Document> answers;  // one per answered command, in order
    bool allOk() const {
        for (const auto& a : answers) {
            if (!a.IsObject() || !a.HasMember("ok") || !a["ok"].GetBool()) return false;
        }
        return true;
    }
};

inline std::string kiraruBinary() {
    return std::string(KIRARU_BINARY_DIR) + "/src/app/kiraru";
}
inline std::string kiraruCtlBinary() {
    return std::string(KIRARU_BINARY_DIR) + "/tools/kiraru-ctl/kiraru-ctl";
}

// `kiraru-ctl --data-dir DATA --assets ASSETS [--now NOW] ARGS...` with TZ=tz, as the screens'
// tests compare their numbers with it.
inline ToolRun runCtl(const std::string& dataDir, const std::vector<std::string>& args,
                      long long now = 0, const std::string& tz = "UTC") {
    std::vector<std::string> argv = {"/usr/bin/env", "TZ=" + tz, kiraruCtlBinary(), "--data-dir",
                                     dataDir,        "--assets", KIRARU_ASSET_DIR};
    if (now != 0) {
        argv.push_back("--now");
        argv.push_back(std::to_string(now));
    }
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv);
}

// Runs `kiraru --headless --script FILE --data-dir DATA ARGS...` with TZ=tz (and the dummy
// audio driver) and parses every line it printed.
inline ScenarioRun runScenario(const std::string& dataDir, const std::vector<std::string>& lines,
                               std::vector<std::string> args = {}, const std::string& tz = "UTC") {
    const std::string script = dataDir + "/scenario.txt";
    {
        std::ofstream out(script);
        for (const auto& l : lines) out << l << '\n';
    }
    std::vector<std::string> argv = {"/usr/bin/env", "TZ=" + tz,   "SDL_AUDIODRIVER=dummy",
                                     kiraruBinary(), "--headless", "--script",
                                     script,         "--data-dir", dataDir};
    argv.insert(argv.end(), args.begin(), args.end());
    ScenarioRun run;
    run.tool = runTool(argv);
    size_t start = 0;
    while (start < run.tool.out.size()) {
        size_t end = run.tool.out.find('\n', start);
        if (end == std::string::npos) end = run.tool.out.size();
        rapidjson::Document d;
        d.Parse(run.tool.out.data() + start, end - start);
        if (!d.HasParseError()) run.answers.push_back(std::move(d));
        start = end + 1;
    }
    return run;
}

// The first node of the dump (depth first) whose `field` equals `value` (a string field).
inline const rapidjson::Value* findNode(const rapidjson::Value& node, const char* field,
                                        const std::string& value) {
    if (node.IsObject() && node.HasMember(field) && node[field].IsString() &&
        value == node[field].GetString())
        return &node;
    if (node.IsObject() && node.HasMember("children")) {
        for (const auto& c : node["children"].GetArray()) {
            if (const auto* hit = findNode(c, field, value)) return hit;
        }
    }
    return nullptr;
}

}  // namespace kiraru::test
