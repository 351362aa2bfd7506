// The alarm overview through the real app: the alarm line, its switch and the schedule rows
// for a table of stored records; the switch's re-posting against kiraru-ctl; deleting a row;
// the ways out. Positions come from the screen's layout formulas at 640 x 1136.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "scenes/alarm/ScreenScript.h"
#include "support/TempDir.h"

using namespace screentest;
using kiraru::test::TempDir;

namespace {

// Starts the app on data folders filled by kiraru-ctl, reads the alarm line, switch and rows out
// of dumps, and taps at computed places to see what is stored and posted. prepare fills the
// folder, runScreens plays a script on it, and the reading helpers find nodes by position. A dump
// gives schedule rows in their container's coordinates while a tap needs screen coordinates, hence
// rowY for reading and rowScreenY for tapping. The answer to script command i, counted from 0, is
// answers[i + 1], so the fixed indices depend on the order of commands.
const float s = kH / 2208;  // the overview scales by height
const float kAlarmY = kH / 2 + 420 * s;
const float kHeaderY = kH - 120 * s;
// The list: margin 20 and view height 400 on a 640 x 1136 screen (not wider than 0.65).
const float kViewY = kH / 2 - 2 * 20 * s - 2 * 400 * s;
// How far the list's content is shifted at the start: about 411.6 - 1980.8 = -1569.
const float kOffset = 2 * 400 * s - 3850 * s;

float rowY(int k) {  // in the list's container
    // Rows go down in steps of 350 units: row 1 lies near 1870 and row 2 near 1690.
    return (kHeaderY + 2650) * s - ((k - 1) * 350 + 90) * s;
}
float rowScreenY(int k) {
    // For row 2 this is about 135.8 - 1569.2 + 1689.7 = 256.
    return kViewY + kOffset + rowY(k);
}

// Reads t as UTC. The date has no leading zeros but the time has: kFuture gives 2026/12/28(月)
// 09:00. tm_wday counts from 0 for Sunday, and kDays follows that order.
std::string rowText(long long t) {
    static const char* kDays[7] = {"日", "月", "火", "水", "木", "金", "土"};
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d/%d(%s) %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, kDays[tm.tm_wday], tm.tm_hour, tm.tm_min);
    return buf;
}

struct Row {
    std::string text;
    std::string message;  // "　　" when none
};

// The visible rows, first row first, read at the rows' places.
std::vector<Row> shownRows(const rapidjson::Value& dump) {
    const std::vector<Found> all = labels(dump);
    std::vector<Row> rows;
    for (int k = 1; k <= 10; ++k) {
        const Found* label = labelAt(all, kW / 2, rowY(k) + 12 * s);
        // A missing or hidden row is skipped, so the result has no gaps and its index is not tied
        // to k.
        if (!label || !label->shown) continue;
        const Found* message = labelAt(all, kW / 2, rowY(k) - 175 * s + 12 * s);
        // "?" marks a message label that is missing or hidden, which differs from the two wide
        // spaces of a row without a message.
        rows.push_back({label->text(), message && message->shown ? message->text() : "?"});
    }
    return rows;
}

std::string alarmLine(const rapidjson::Value& dump) {
    const std::vector<Found> all = labels(dump);
    const Found* line = labelAt(all, kW / 2, kAlarmY + 12 * s);
    return line ? line->text() : "(none)";
}

std::string switchImage(const rapidjson::Value& dump) {
    for (const Found& f : nodes(dump, [](const Found& n) { return n.type() == "MenuItemImage"; })) {
        // Both coordinates are compared, because the screen has other menu buttons of the same
        // type.
        if (near(f.x(), kW / 2) && near(f.y(), kAlarmY - 190 * s)) return f.image();
    }
    return "(none)";
}

// A data folder with the voice list imported and the given keys stored by kiraru-ctl.
void prepare(const TempDir& dir, const std::vector<std::vector<std::string>>& commands) {
    ASSERT_EQ(ctl(dir.str(), {"import-voices"}).status, 0);
    for (const auto& c : commands) {
        // Running at kT0 makes a schedule count as past or future independently of the day the
        // tests run.
        auto run = ctl(dir.str(), c, kT0);
        ASSERT_EQ(run.status, 0) << run.err;
    }
}

// Writes the time key directly, so the test chooses the slot and may store a time that has passed;
// the schedule add commands used here name no slot.
std::vector<std::string> setSlot(int slot, long long time) {
    return {"set", "schedule_time_" + std::to_string(slot), std::to_string(time), "--type", "int"};
}

// Judged against kT0, Thursday 2026-12-24 22:00 UTC: the first time has passed, the other two are
// still to come.
const long long kPast = 1797791400;    // 2026-12-20 18:30 UTC
const long long kFuture = 1798448400;  // 2026-12-28 09:00 UTC
const long long kLater = 1803964500;   // 2027-03-01 07:15 UTC

}  // namespace

TEST(AlarmOverview, ShowsTheAlarmLineSwitchAndRowsOfTheStoredRecords) {
    struct Case {
        const char* name;
        // kiraru-ctl argument lists, run in order: "alarm off" after "alarm set" leaves the time
        // and days in place for the line to show.
        std::vector<std::vector<std::string>> records;
        std::string line;
        std::string switchImage;
        std::vector<Row> rows;
    };
    std::vector<std::vector<std::string>> ten;
    std::vector<Row> tenRows;
    for (int slot = 1; slot <= 10; ++slot) {
        // Stored latest first: the rows come earliest first, slot 10 on top.
        const long long t = kFuture + (10 - slot) * 86400 + slot * 60;
        // Slot 10 gets 2026-12-28 09:10 and slot 1 nine days later at 09:01. The minute equals the
        // slot number, so a wrong order shows in the row's text.
        ten.push_back(setSlot(slot, t));
    }
    for (int slot = 10; slot >= 1; --slot) {
        tenRows.push_back({rowText(kFuture + (10 - slot) * 86400 + slot * 60), "　　"});
    }
    const Case cases[] = {
        {"fresh", {}, "  00:00", "img/101_onoff_off.png", {{"みせってい", "　　"}}},
        {"alarm on Monday and Thursday, one schedule",
         {{"alarm", "set", "07:05", "--days", "mon,thu"},
          {"schedule", "add", "2026-12-28 09:00", "--message", "はいしゃ"}},
         "月木  07:05",
         "img/101_onoff_on.png",
         {{rowText(kFuture), "はいしゃ"}, {"みせってい", "　　"}}},
        {"every day switched off, three schedules past and future in slots 3, 7 and 9",
         {{"alarm", "set", "07:05", "--days", "daily"},
          {"alarm", "off"},
          setSlot(3, kFuture),
          setSlot(7, kPast),
          setSlot(9, kLater),
          {"set", "schedule_txt_9", "<b>&'\"", "--type", "string"}},
         "毎日  07:05",
         "img/101_onoff_off.png",
         {{rowText(kPast), "　　"},
          {rowText(kFuture), "　　"},
          {rowText(kLater), "<b>&'\""},
          {"みせってい", "　　"}}},
        {"ten schedules: no empty row", ten, "  00:00", "img/101_onoff_off.png", tenRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the records of one from reaching the next.
        TempDir dir;
        prepare(dir, c.records);
        auto run = runScreens(dir.str(), "alarm", {"clock 1798149600", "wait 1", "dump", "screen"});
        ASSERT_EQ(run.answers.size(), 5u) << run.tool.err;
        ASSERT_TRUE(run.allOk()) << run.tool.out;
        const auto& dump = run.answers[3];
        EXPECT_STREQ(run.answers[4]["screen"].GetString(), "Alaem_top Scene");
        EXPECT_EQ(alarmLine(dump), c.line);
        EXPECT_EQ(switchImage(dump), c.switchImage);
        const std::vector<Row> rows = shownRows(dump);
        // Has to hold before the loop, which indexes both lists with the same i.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].text, c.rows[i].text) << "row " << i + 1;
            EXPECT_EQ(rows[i].message, c.rows[i].message) << "row " << i + 1;
        }
        // A close button beside every set row, none beside the empty one.
        int closes = 0;
        for (const Found& f : withImage(dump, "img/fortune_btn_close.png")) {
            if (f.shown && f.type() == "MenuItemImage") {
                ++closes;
                EXPECT_TRUE(near(f.x(), kW / 2 - 430 * s));
            }
        }
        // The comparison counts as 1 when the last row is the empty one: two rows with one
        // schedule give 2 - 1 = 1 button, ten schedules give 10 - 0.
        EXPECT_EQ(closes, static_cast<int>(c.rows.size()) - (c.rows.back().text == "みせってい"));
    }
}

TEST(AlarmOverview, ClockTicksEverySecond) {
    TempDir dir;
    prepare(dir, {});
    // Thursday 22:00:00 UTC; a second later the seconds read 01.
    auto run = runScreens(dir.str(), "alarm", {"clock 1798149600", "wait 1", "dump"});
    ASSERT_EQ(run.answers.size(), 4u) << run.tool.err;
    const std::vector<Found> all = labels(run.answers[3]);
    const Found* date = labelAt(all, 120 * s, kH - 115 * s);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), "2026/12/24(THU)");
    const float line = kH - 115 * s, x = 0.72f * kW;
    // Hours and minutes are separate labels 72 units apart around the colon at x; the first member
    // of each pair is an absolute x, not a distance.
    const std::pair<float, std::string> digits[] = {
        {x - 144 * s, "2"}, {x - 72 * s, "2"}, {x, ":"}, {x + 72 * s, "0"}, {x + 144 * s, "0"}};
    for (const auto& [dx, text] : digits) {
        const Found* d = labelAt(all, dx, line);
        ASSERT_NE(d, nullptr) << dx;
        EXPECT_EQ(d->text(), text);
    }
    // The seconds are placed from a point 202 units right of the colon between hours and minutes:
    // tens 35 and units 70 further on, both 23 lower.
    const float colon = x + 202 * s;
    const Found* units = labelAt(all, colon + 70 * s, line - 23 * s);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->text(), "1");
    EXPECT_EQ(labelAt(all, colon + 35 * s, line - 23 * s)->text(), "0");
}

TEST(AlarmOverview, SwitchTogglesOncePerSecondAndRepostsAsKiraruCtlDoes) {
    TempDir dir;
    prepare(dir, {{"alarm", "set", "07:05", "--days", "mon,thu"},
                  {"schedule", "add", "2026-12-28 09:00"}});
    const std::string sw = tap(kW / 2, kAlarmY - 190 * s);
    // Two taps in the same second: only the first switches off.
    auto off = runScreens(dir.str(), "alarm",
                          {"wait 0.1", "clock 1798149600", sw, sw, "get alarm_on bool",
                           "get alarm_on_off_time int", "sounds", "dump"});
    ASSERT_EQ(off.answers.size(), 9u) << off.tool.err;
    // Had the second tap counted as well, the alarm would be on again here and the set sound would
    // be listed twice.
    EXPECT_FALSE(off.answers[5]["value"].GetBool());
    // The record keeps the second of the toggle, the one both taps share.
    EXPECT_EQ(off.answers[6]["value"].GetInt64(), kT0);
    int sets = 0;
    for (const auto& snd : off.answers[7]["sounds"].GetArray()) {
        sets += std::string(snd["file"].GetString()) == "se/set.mp3";
    }
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(switchImage(off.answers[8]), "img/101_onoff_off.png");

    // What the app posted equals kiraru-ctl's re-posting of the same records at that second.
    auto expectSpoolAsCtl = [&](long long at, size_t count) {
        TempDir copy;
        std::filesystem::copy(dir.path, copy.path,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        auto mine = ctl(dir.str(), {"notifications"});
        auto theirs = ctl(copy.str(), {"reschedule"}, at);
        ASSERT_EQ(mine.status, 0) << mine.err;
        // The outputs are compared as text, so order and every printed field have to agree, not
        // only the times.
        EXPECT_EQ(mine.out, theirs.out);
        rapidjson::Document d;
        d.Parse(mine.out.c_str());
        EXPECT_EQ(d.Size(), count) << mine.out;
    };
    expectSpoolAsCtl(kT0, 1);  // only the schedule

    // Five seconds after the first toggle, so this tap is no longer in the same second and takes
    // effect.
    auto on = runScreens(dir.str(), "alarm",
                         {"wait 0.1", "clock 1798149605", sw, "get alarm_on bool", "dump"});
    ASSERT_EQ(on.answers.size(), 6u) << on.tool.err;
    EXPECT_TRUE(on.answers[4]["value"].GetBool());
    EXPECT_EQ(switchImage(on.answers[5]), "img/101_onoff_on.png");
    EXPECT_EQ(alarmLine(on.answers[5]), "月木  07:05");
    expectSpoolAsCtl(kT0 + 5, 3);  // Monday and Thursday, and the schedule
}

TEST(AlarmOverview, DeletingARowEmptiesTheSlotRepostsAndRebuildsInAThirtiethOfASecond) {
    TempDir dir;
    // The rows are sorted by time, not slot: kPast in slot 7, then kFuture in slot 3, then kLater
    // in slot 9. The closing reschedule posts these records before the app starts, so that the
    // deletion has a post to withdraw.
    prepare(dir, {setSlot(3, kFuture),
                  setSlot(7, kPast),
                  setSlot(9, kLater),
                  {"set", "schedule_txt_3", "はいしゃ", "--type", "string"},
                  {"set", "schedule_snooz_count_3", "4", "--type", "int"},
                  {"reschedule"}});
    // The alarm starts switched off in this folder, so a tap that is taken turns alarm_on to true.
    const std::string sw = tap(kW / 2, kAlarmY - 190 * s);
    // Slot 3 is the second row. Three frames later the new overview already takes touches (a
    // 0.2 s cross-fade would still ignore them).
    auto run = runScreens(
        dir.str(), "alarm",
        {"wait 0.1", "clock 1798149600", tap(kW / 2 - 430 * s, rowScreenY(2) + s), "wait 0.05",
         "dump", "clock 1798149602", sw, "get alarm_on bool", "get schedule_time_3 int",
         "get schedule_voice_3 int", "get schedule_voice_idx_3 int", "get schedule_txt_3 string",
         "get schedule_snooz_count_3 int", "get schedule_snooz_interval_3 int",
         "get page_type int"});
    ASSERT_EQ(run.answers.size(), 16u) << run.tool.err;
    ASSERT_TRUE(run.allOk()) << run.tool.out;
    const std::vector<Row> rows = shownRows(run.answers[5]);
    // The two remaining schedules and the empty row.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, rowText(kPast));
    EXPECT_EQ(rows[1].text, rowText(kLater));
    EXPECT_EQ(rows[2].text, "みせってい");
    EXPECT_TRUE(run.answers[8]["value"].GetBool()) << "the rebuilt overview took the tap";
    // Values of an emptied slot in the order they are asked for: time 0, voice 1, voice row 0.
    const long long emptied[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run.answers[9 + i]["value"].GetInt64(), emptied[i]);
    EXPECT_STREQ(run.answers[12]["value"].GetString(), "");
    // The stored count of 4 has gone back to the default of 1.
    EXPECT_EQ(run.answers[13]["value"].GetInt(), 1);
    EXPECT_EQ(run.answers[14]["value"].GetInt(), 9);
    auto spool = ctl(dir.str(), {"notifications"});
    EXPECT_EQ(spool.out.find("はいしゃ"), std::string::npos) << spool.out;
    // Posts ring on the full minute, hence the rounding; kLater has no odd seconds and stays as it
    // is. Its post shows that only the deleted schedule was withdrawn.
    EXPECT_NE(spool.out.find(std::to_string(kLater - kLater % 60)), std::string::npos);
}

TEST(AlarmOverview, CornerFigureOpensTheCreditsAndEveryWayOutLetsGoOfItsListener) {
    TempDir dir;
    prepare(dir, {});
    // The credits scale by width and the overview by height, so the two back buttons are tapped
    // with different factors, about 0.515 and 0.514.
    const float r = kW / 1242;  // the credits' unit
    auto run = runScreens(dir.str(), "alarm",
                          {"wait 0.3", "listeners", tap(kW / 2, kH / 2 - 300), "wait 0.3", "screen",
                           tap(kW - 120 * s - 32, 120 * s + 32), "wait 0.3", "screen", "listeners",
                           tap(120 * r, 120 * r), "wait 0.3", "screen", "listeners",
                           tap(120 * s, 120 * s), "wait 0.3", "screen"});
    ASSERT_EQ(run.answers.size(), 17u) << run.tool.err;
    ASSERT_TRUE(run.allOk()) << run.tool.out;
    const int64_t before = run.answers[2]["count"].GetInt64();
    EXPECT_STREQ(run.answers[5]["screen"].GetString(), "Alaem_top Scene") << "a touch elsewhere";
    EXPECT_STREQ(run.answers[8]["screen"].GetString(), "Company Scene");
    EXPECT_STREQ(run.answers[12]["screen"].GetString(), "Alaem_top Scene");
    // Both counts are taken on the overview, before the credits and after the return. A listener
    // left behind by either screen would make the second one higher.
    EXPECT_EQ(run.answers[13]["count"].GetInt64(), before);
    EXPECT_STREQ(run.answers[16]["screen"].GetString(), "Main Scene") << "back goes home";
}

TEST(AlarmOverview, IsReachedFromTheHomeScreensSettingsButton) {
    TempDir dir;
    prepare(dir, {{"alarm", "set", "06:45", "--days", "sat,sun"}});
    auto first = runScreens(dir.str(), "home", {"wait 0.3", "dump"});
    ASSERT_EQ(first.answers.size(), 3u) << first.tool.err;
    // Points into found, which therefore has to stay alive and unchanged until the tap has been
    // built.
    const Found* button = nullptr;
    const auto found = withImage(first.answers[2], "img/sample_scene_btn_setting.png");
    for (const Found& f : found) {
        if (f.type() == "MenuItemImage" && f.shown) button = &f;
    }
    ASSERT_NE(button, nullptr) << first.tool.out;
    // The first run only finds the button's centre; this one starts again from the home screen and
    // taps it.
    auto run =
        runScreens(dir.str(), "home",
                   {"wait 0.3", tap(button->cx(), button->cy()), "wait 0.3", "screen", "dump"});
    ASSERT_EQ(run.answers.size(), 6u) << run.tool.err;
    EXPECT_STREQ(run.answers[4]["screen"].GetString(), "Alaem_top Scene");
    EXPECT_EQ(alarmLine(run.answers[5]), "土日  06:45");
}
