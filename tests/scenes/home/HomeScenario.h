#pragma once
// Driving the home screen headless: a script that remembers where each answer will be, the
// way in through the splash (clock pinned first, so the screen is built at that time), taps
// in design points, the home layer's nodes from a dump, and kiraru-ctl on a copy of the data.
//
// The window is 320 x 568, half the 640 x 1136 design size: one design point is half a
// window pixel, and the frames are cheap to draw.

#include <rapidjson/document.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/AppScenario.h"
#include "support/ToolRun.h"

namespace home_test {

inline constexpr double kW = 640, kH = 1136;
inline constexpr double r = kW / 1242, rh = kH / 2208;
inline constexpr double top = kH - 120 * r;

inline double mkX(int k) {
    return (k <= 5 ? k : k - 5) * 180 * r + (kW - 120 * r - 900 * r);
}
inline double mkY(int k) {
    return k >= 6 ? top - 130 * r : top;
}
inline double bottomX(int i) {
    return 140 * r + i * (kW - 280 * r) / 4;
}
inline constexpr double bottomY = 145 * r;

struct Script {
    std::vector<std::string> lines;
    // Adds a command; returns the index of its answer.
    size_t add(const std::string& line) {
        lines.push_back(line);
        return lines.size() - 1;
    }
    size_t frames(int n) {
        char line[48];
        std::snprintf(line, sizeof line, "wait %.6f", n / 60.0);
        return add(line);
    }
    size_t tap(double x, double y) {
        char line[64];
        std::snprintf(line, sizeof line, "tap %.3f %.3f", x / 2, (kH - y) / 2);
        return add(line);
    }
    // The splash at time t, its import, a tap, the cross-fade: the home screen is built at t
    // and has run 15 frames (the clock still reads t). `setup` runs on the splash, before the
    // home screen is built.
    void startHome(int64_t t, const std::vector<std::string>& setup = {}) {
        add("clock " + std::to_string(t));
        add("size 320 568");
        frames(18);
        for (const auto& s : setup) add(s);
        tap(320, 568);
        frames(15);
    }
};

inline kiraru::test::ScenarioRun run(const std::string& dataDir, const Script& s, int seed = 7,
                                     const std::string& tz = "UTC") {
    return kiraru::test::runScenario(dataDir, s.lines, {"--seed", std::to_string(seed)}, tz);
}

// One node of the home layer as the tests see it: a menu's item stands in for its menu, with
// the menu's z and visibility.
struct Seen {
    std::string type, image, text;
    bool hasText = false;
    double x = 0, y = 0;
    double bx = 0, by = 0, bw = 0, bh = 0;  // world box
    int z = 0, opacity = 255, tag = -1;
    bool visible = true, enabled = true;
    const rapidjson::Value* node = nullptr;
};

inline Seen seen(const rapidjson::Value& n, int z, bool visible) {
    Seen s;
    s.type = n["type"].GetString();
    if (n.HasMember("image")) s.image = n["image"].GetString();
    if (n.HasMember("text")) {
        s.text = n["text"].GetString();
        s.hasText = true;
    }
    s.x = n["position"][0].GetDouble();
    s.y = n["position"][1].GetDouble();
    s.bx = n["bbox"][0].GetDouble();
    s.by = n["bbox"][1].GetDouble();
    s.bw = n["bbox"][2].GetDouble();
    s.bh = n["bbox"][3].GetDouble();
    s.z = z;
    s.opacity = n["opacity"].GetInt();
    s.tag = n["tag"].GetInt();
    s.visible = visible && n["visible"].GetBool();
    if (n.HasMember("enabled")) s.enabled = n["enabled"].GetBool();
    s.node = &n;
    return s;
}

// The children of a layer in drawing order (menus replaced by their one item).
inline std::vector<Seen> children(const rapidjson::Value& layer) {
    std::vector<Seen> out;
    for (const auto& c : layer["children"].GetArray()) {
        const int z = c["z"].GetInt();
        const bool visible = c["visible"].GetBool();
        if (std::string(c["type"].GetString()) == "Menu" && c["children"].Size() == 1) {
            out.push_back(seen(c["children"][0], z, visible));
        } else {
            out.push_back(seen(c, z, visible));
        }
    }
    return out;
}

inline const rapidjson::Value& homeLayer(const rapidjson::Value& dumpAnswer) {
    return dumpAnswer["scene"]["children"][0];
}

inline std::vector<Seen> homeNodes(const rapidjson::Value& dumpAnswer) {
    return children(homeLayer(dumpAnswer));
}

// Copies, so that a search in a temporary list stays valid.
inline std::optional<Seen> findImage(const std::vector<Seen>& nodes, const std::string& image) {
    for (const auto& n : nodes)
        if (n.image == image) return n;
    return std::nullopt;
}

inline std::optional<Seen> findAt(const std::vector<Seen>& nodes, const std::string& type, double x,
                                  double y) {
    for (const auto& n : nodes)
        if (n.type == type && std::abs(n.x - x) < 0.01 && std::abs(n.y - y) < 0.01) return n;
    return std::nullopt;
}

// The fortune panel on the home layer, if open.
inline const rapidjson::Value* fortunePanel(const rapidjson::Value& dumpAnswer) {
    for (const auto& c : homeLayer(dumpAnswer)["children"].GetArray()) {
        if (c["z"].GetInt() == 500) return &c;
    }
    return nullptr;
}

inline std::string ctlBinary() {
    return kiraru::test::kiraruCtlBinary();
}

// kiraru-ctl --data-dir DIR ARGS..., its JSON answer parsed (a null document when it failed).
inline rapidjson::Document ctl(const std::string& dataDir, std::vector<std::string> args,
                               std::string* err = nullptr) {
    const auto res = kiraru::test::runCtl(dataDir, args);
    if (err) *err = res.err;
    rapidjson::Document d;
    d.Parse(res.out.c_str());
    if (res.status != 0 || d.HasParseError()) d.SetNull();
    return d;
}

inline void copyData(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    for (const auto& e : std::filesystem::directory_iterator(from)) {
        if (e.path().filename().string().rfind("settings.db", 0) == 0)
            std::filesystem::copy(e.path(), to / e.path().filename());
    }
}

// The pixel width of a built picture (its PNG header), for checking a node's scale.
inline double pngWidth(const std::string& image) {
    std::FILE* f = std::fopen((std::string(KIRARU_ASSET_DIR) + "/" + image).c_str(), "rb");
    if (!f) return 0;
    unsigned char header[24] = {};
    const size_t n = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (n != sizeof header) return 0;
    return (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
}

}  // namespace home_test
