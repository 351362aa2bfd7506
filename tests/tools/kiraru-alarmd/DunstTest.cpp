// kiraru-alarmd with Debian's dunst, a real notification server: dunst parses the body as
// markup whatever it advertises, so the service escapes it for dunst; the app's icon is found
// by its path in the asset tree.

#include <gtest/gtest.h>

#include <regex>

#include "tools/kiraru-alarmd/AlarmdFixture.h"

using namespace alarmdtest;

namespace {

// The string value of `field` in the first notification of `dunstctl history` (JSON).
std::string historyField(const std::string& history, const std::string& field) {
    const std::regex re("\"" + field +
                        "\" : \\{\\s*\"type\" : \"s\",\\s*\"data\" : \"((?:[^\"\\\\]|\\\\.)*)\"");
    std::smatch m;
    if (!std::regex_search(history, m, re)) return "(none)";
    std::string out;
    const std::string raw = m[1];
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char c = raw[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// Without a configuration dunst advertises no "body-markup" and parses markup all the same.
class DunstTest : public AlarmdTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DunstTest, ShowsTheMessageAsTypedWithTheAppsIcon) {
    startDunst(GetParam());
    fs::create_directories(fs::path(assets) / "icons");
    fs::copy_file(fs::path(KIRARU_DEFAULT_ASSETS) / "icons/kiraru.png",
                  fs::path(assets) / "icons/kiraru.png");
    startService();
    const std::string message = "はいしゃ <b>&amp; $(id) 'x' \"y\"";
    repost({{1, now() + 1, message, "voice/wake.wav"}});
    ASSERT_TRUE(e2e::waitUntil(
        [&] {
            return dunstctl({"count", "displayed"}) == "1\n";
        },
        8))
        << e2e::readFile(dir / "dunst.log");
    // Its history holds what it showed, once the notification is closed.
    dunstctl({"close-all"});
    std::string history;
    ASSERT_TRUE(e2e::waitUntil(
        [&] { return (history = dunstctl({"history"})).find("\"body\"") != std::string::npos; },
        5));
    EXPECT_EQ(historyField(history, "summary"), "Kiraru Alarm");
    EXPECT_EQ(e2e::renderedMarkup(historyField(history, "body")), message) << history;
    EXPECT_EQ(historyField(history, "icon_path"),
              fs::weakly_canonical(fs::path(assets) / "icons/kiraru.png").string());
    const std::string dunstLog = e2e::readFile(dir / "dunst.log");
    EXPECT_EQ(dunstLog.find("Unable to parse markup"), std::string::npos) << dunstLog;
    EXPECT_EQ(dunstLog.find("No icon found"), std::string::npos) << dunstLog;
    EXPECT_TRUE(waitLog("rang notification 1 ", 3));
}

INSTANTIATE_TEST_SUITE_P(Configs, DunstTest, ::testing::Values(true, false), [](const auto& p) {
    return std::string(p.param ? "DebianConfig" : "NoConfig");
});

}  // namespace
