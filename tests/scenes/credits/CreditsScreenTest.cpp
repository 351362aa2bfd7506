// The credits through the real app: the hidden company calls (always Kiraru's, whoever is
// current) and the two link buttons, which start the browser opener with the configured pages.
// A stand-in xdg-open on PATH records what it was given.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "scenes/alarm/ScreenScript.h"
#include "support/TempDir.h"

using namespace screentest;
using kiraru::test::TempDir;
namespace fs = std::filesystem;

namespace {

const float s = kW / 1242;

std::vector<std::string> effectsOf(const rapidjson::Value& answer) {
    std::vector<std::string> out;
    for (const auto& snd : answer["sounds"].GetArray()) {
        if (std::string(snd["channel"].GetString()) == "effect")
            out.push_back(snd["file"].GetString());
    }
    return out;
}

// What the credits give the browser for a configured page: an address as it is, a relative
// path as the file address of that page in the asset tree.
std::string expectedAddress(const std::string& configured) {
    if (configured.find("://") != std::string::npos || configured.rfind("file:", 0) == 0)
        return configured;
    std::string out = "file://";
    for (unsigned char c : fs::canonical(fs::path(KIRARU_ASSET_DIR) / configured).string()) {
        if (std::isalnum(c) ||
            std::string("-._~/").find(static_cast<char>(c)) != std::string::npos) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

TEST(Credits, TouchingTheSecondAndThirdNoticesPlaysKirarusCompanyCalls) {
    const std::string maker = "characters/kiraru/sounds/kiraru_campany_orvanesystems.mp3";
    const std::string holder = "characters/kiraru/sounds/kiraru_campany_kestrin.mp3";
    for (int chara : {1, 2}) {
        SCOPED_TRACE("chara_id " + std::to_string(chara));
        TempDir dir;
        ASSERT_EQ(
            ctl(dir.str(), {"set", "chara_id", std::to_string(chara), "--type", "int"}).status, 0);
        struct Touch {
            const char* what;
            float x, y;
            std::vector<std::string> plays;
        } touches[] = {
            {"third notice", kW / 2, kH / 2 - 100, {maker}},
            {"second notice", kW / 2, kH / 2 + 50, {holder}},
            {"first notice", kW / 2, kH / 2 + 200, {}},
            {"the title", kW / 2, kH / 2 + 400, {}},
            {"the licence lines", kW / 2, kH / 2 - 370, {}},
            {"an empty corner", 40, kH - 40, {}},
        };
        std::vector<std::string> script = {"wait 0.3", "sounds"};
        for (const Touch& t : touches) {
            script.push_back(tap(t.x, t.y));
            script.push_back("sounds");
        }
        script.push_back("screen");
        auto run = runScreens(dir.str(), "credits", script);
        ASSERT_EQ(run.answers.size(), script.size() + 1) << run.tool.err;
        ASSERT_TRUE(run.allOk()) << run.tool.out;
        for (size_t i = 0; i < std::size(touches); ++i) {
            EXPECT_EQ(effectsOf(run.answers[4 + 2 * i]), touches[i].plays) << touches[i].what;
        }
        EXPECT_STREQ(run.answers.back()["screen"].GetString(), "Company Scene");
    }
}

TEST(Credits, LinkButtonsOpenTheConfiguredPagesThroughTheBrowserOpener) {
    TempDir dir;
    const fs::path bin = dir.path / "bin";
    fs::create_directories(bin);
    {
        // Each start writes its argument count and arguments to a file of its own.
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << dir.str()
               << "/opened.$$.tmp'\nmv '" << dir.str() << "/opened.$$.tmp' '" << dir.str()
               << "/opened.$$'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = "PATH=" + bin.string() + ":" + std::getenv("PATH");
    auto opened = [&]() {
        std::vector<std::string> lines;
        for (int i = 0; i < 250 && lines.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (const auto& e : fs::directory_iterator(dir.path)) {
                const std::string name = e.path().filename().string();
                if (name.rfind("opened.", 0) != 0 || name.find(".tmp") != std::string::npos)
                    continue;
                std::ifstream in(e.path());
                for (std::string l; std::getline(in, l);) lines.push_back(l);
                fs::remove(e.path());
            }
        }
        return lines;
    };
    // Each link item sits at (120 s, 120 s) in a menu at (W/2 - 70, H/2 - 235), (.., H/2 - 300).
    const struct {
        float menuY;
        const char* page;
    } links[] = {{kH / 2 - 235, KIRARU_LEGAL_PAGE}, {kH / 2 - 300, KIRARU_PRIVACY_PAGE}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.page);
        auto run = runScreens(dir.str(), "credits",
                              {"wait 0.3", tap(kW / 2 - 70 + 120 * s, link.menuY + 120 * s)}, "UTC",
                              {path});
        ASSERT_TRUE(run.allOk()) << run.tool.out << run.tool.err;
        // One argument: the page.
        EXPECT_EQ(opened(), (std::vector<std::string>{"1", expectedAddress(link.page)}));
    }
    // The pages we ship say what they are for.
    if (std::string(KIRARU_PRIVACY_PAGE) == "pages/privacy.html") {
        std::ifstream page(fs::path(KIRARU_ASSET_DIR) / KIRARU_PRIVACY_PAGE);
        const std::string text((std::istreambuf_iterator<char>(page)), {});
        EXPECT_NE(text.find("Nothing leaves your computer"), std::string::npos);
    }
}
