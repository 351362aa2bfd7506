// End to end: a schedule set on the editor screen a minute ahead, the app closed, and the alarm
// service rings it as a desktop notification with its message (the real kiraru-alarmd, the
// recording notification server on a private session bus).

#include <gtest/gtest.h>

#include "scenes/alarm/ScreenScript.h"
#include "tools/kiraru-alarmd/AlarmdFixture.h"

using namespace alarmdtest;

namespace {

const float s = screentest::kW / 1242, so = screentest::kH / 2208;

TEST_F(AlarmdTest, AScheduleSetOnTheEditorRingsWithItsMessageAfterTheAppIsClosed) {
    startBus({"--caps", "body,actions"});  // a server that shows bodies as plain text
    ASSERT_EQ(ctl({"import-voices"}).status, 0);

    // The app on a pinned clock 20 s into a minute; one minute-up arrow on a new schedule
    // (which starts from the current time) makes it ring at the start of the next minute.
    const std::int64_t minute = (now() / 60 + 3) * 60;
    const std::int64_t appNow = minute - 40;
    const std::string message = "はいしゃ🦷<b>&\"'$(id)";
    const float rowY = screentest::kH / 2 - 2 * 20 * so - 2 * 400 * so + 2 * 400 * so - 3850 * so +
                       (screentest::kH - 120 * so + 2650) * so - 90 * so;
    auto run = screentest::runScreens(
        data, "alarm",
        {"wait 0.1", "clock " + std::to_string(appNow), screentest::tap(screentest::kW / 2, rowY),
         "wait 0.3",
         screentest::tap(screentest::kW / 2 + 300 * s + 170 * s,
                         screentest::kH - 230 * s + 130 * s),
         screentest::tap(screentest::kW / 2, 0.28f * screentest::kH - 50), "text " + message,
         screentest::tap(screentest::kW / 2 + 400 * s, 120 * s), "wait 0.3", "screen", "quit"});
    ASSERT_TRUE(run.allOk()) << run.tool.out << run.tool.err;
    ASSERT_EQ(run.tool.status, 0) << "the app ended before the service starts";
    ASSERT_STREQ(run.answers[run.answers.size() - 2]["screen"].GetString(), "Alaem_top Scene");
    std::vector<SpooledNotification> posted = spoolRows();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].fireAt, minute);
    EXPECT_EQ(posted[0].message, message);

    // The service's clock is set a few seconds before that minute.
    const std::int64_t lead = 3;
    const std::int64_t offset = minute - lead - now();
    startService({"--clock-offset", std::to_string(offset)});
    std::vector<Shown> shown = waitShown(1, 10);
    ASSERT_EQ(shown.size(), 1u);
    expectAlarm(shown[0], message, static_cast<double>(minute - offset));
    EXPECT_TRUE(e2e::waitUntil([&] { return spoolRows().empty(); }, 3));
}

}  // namespace
