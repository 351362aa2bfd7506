#pragma once
// Driving the app's screens headless in their own design size (640 x 1136, so a window pixel
// is a design point with y downward), kiraru-ctl on the same data folders, and reading the
// scenario driver's dump. Shared by the alarm, help and credits screen tests.

#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/AppScenario.h"
#include "support/ToolRun.h"

namespace screentest {

inline constexpr float kW = 640, kH = 1136;
// Thursday 2026-12-24 22:00:00 UTC, 07:00 on Friday in Tokyo.
inline constexpr long long kT0 = 1798149600;

inline std::string ctlBinary() {
    return kiraru::test::kiraruCtlBinary();
}

// kiraru-ctl on `dataDir` with the build's assets, TZ and an optional pinned clock.
inline kiraru::test::ToolRun ctl(const std::string& dataDir, std::vector<std::string> args,
                                 long long now = 0, const std::string& tz = "UTC") {
    return kiraru::test::runCtl(dataDir, args, now, tz);
}

// A tap on a design point.
inline std::string tap(float x, float y) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "tap %.2f %.2f", static_cast<double>(x),
                  static_cast<double>(kH - y));
    return buf;
}

// The app on `dataDir`, first screen `screen`, in the design size, with TZ = tz and the
// environment additions `env` ("NAME=VALUE"); the script follows.
inline kiraru::test::ScenarioRun runScreens(const std::string& dataDir, const std::string& screen,
                                            std::vector<std::string> lines,
                                            const std::string& tz = "UTC",
                                            const std::vector<std::string>& env = {}) {
    lines.insert(lines.begin(), "size 640 1136");
    const std::string script = dataDir + "/scenario.txt";
    {
        std::ofstream out(script);
        for (const auto& l : lines) out << l << '\n';
    }
    std::vector<std::string> argv = {"/usr/bin/env", "TZ=" + tz, "SDL_AUDIODRIVER=dummy"};
    argv.insert(argv.end(), env.begin(), env.end());
    const std::vector<std::string> app = {kiraru::test::kiraruBinary(),
                                          "--headless",
                                          "--script",
                                          script,
                                          "--data-dir",
                                          dataDir,
                                          "--first-screen",
                                          screen,
                                          "--seed",
                                          "5"};
    argv.insert(argv.end(), app.begin(), app.end());
    kiraru::test::ScenarioRun run;
    run.tool = kiraru::test::runTool(argv);
    std::istringstream out(run.tool.out);
    for (std::string line; std::getline(out, line);) {
        rapidjson::Document d;
        d.Parse(line.c_str());
        if (!d.HasParseError()) run.answers.push_back(std::move(d));
    }
    return run;
}

// Nodes of a dump: their JSON and whether they and all their ancestors are visible.
struct Found {
    const rapidjson::Value* node;
    bool shown;
    float x() const { return static_cast<float>((*node)["position"][0].GetDouble()); }
    float y() const { return static_cast<float>((*node)["position"][1].GetDouble()); }
    // Centre of the world bounding box.
    float cx() const {
        const auto& b = (*node)["bbox"];
        return static_cast<float>(b[0].GetDouble() + b[2].GetDouble() / 2);
    }
    float cy() const {
        const auto& b = (*node)["bbox"];
        return static_cast<float>(b[1].GetDouble() + b[3].GetDouble() / 2);
    }
    std::string text() const {
        return node->HasMember("text") ? (*node)["text"].GetString() : std::string();
    }
    std::string image() const {
        return node->HasMember("image") ? (*node)["image"].GetString() : std::string();
    }
    int tag() const { return (*node)["tag"].GetInt(); }
    int z() const { return (*node)["z"].GetInt(); }
    int opacity() const { return (*node)["opacity"].GetInt(); }
    std::string type() const { return (*node)["type"].GetString(); }
    bool enabled() const { return node->HasMember("enabled") && (*node)["enabled"].GetBool(); }
};

inline void collect(const rapidjson::Value& node, bool shown, std::vector<Found>& out,
                    const std::function<bool(const Found&)>& pred) {
    const bool here = shown && node["visible"].GetBool();
    Found f{&node, here};
    if (pred(f)) out.push_back(f);
    for (const auto& c : node["children"].GetArray()) collect(c, here, out, pred);
}

// Every node of the dump answer `dump` that `pred` accepts, depth first.
inline std::vector<Found> nodes(const rapidjson::Value& dump,
                                const std::function<bool(const Found&)>& pred) {
    std::vector<Found> out;
    collect(dump["scene"], true, out, pred);
    return out;
}

inline std::vector<Found> withImage(const rapidjson::Value& dump, const std::string& image) {
    return nodes(dump, [&](const Found& f) { return f.image() == image; });
}

inline std::vector<Found> labels(const rapidjson::Value& dump) {
    return nodes(dump, [](const Found& f) { return f.type() == "Label"; });
}

inline bool near(float a, float b, float tolerance = 0.05f) {
    return std::fabs(a - b) <= tolerance;
}

// The label placed at (x, y) in its parent's space, or null.
inline const Found* labelAt(const std::vector<Found>& all, float x, float y) {
    for (const Found& f : all) {
        if (f.type() == "Label" && near(f.x(), x) && near(f.y(), y)) return &f;
    }
    return nullptr;
}

}  // namespace screentest
