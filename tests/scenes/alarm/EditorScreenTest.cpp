// The alarm editor through the real app: the alarm page set with its arrows, weekdays, snooze
// and voice list and saved (compared key by key and post by post with what kiraru-ctl writes
// for the same choice), cleared again; the schedule page with its date, carrying arrows and a
// message typed and composed into the edit box. Positions from the layout formulas at
// 640 x 1136.

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <utility>

#include "scenes/alarm/ScreenScript.h"
#include "support/TempDir.h"

using namespace screentest;
using kiraru::test::TempDir;

namespace {

// Drives the real app through scripts of taps and typed text, then checks what it drew, stored and
// posted. Small helpers turn layout formulas into tap commands and read labels back out of a dump;
// others fetch voices, keys and posts through kiraru-ctl, so stored results are judged from
// outside the app. The runs of a test share one data folder, and an alarm saved in one run is
// found by the next. A run gives one answer more than its script has commands, so each answer sits
// one place after its command.
const float s = kW / 1242;   // the editor scales by width
const float so = kH / 2208;  // the overview by height
// Measured down from the top edge: at 640 x 1136, s is about 0.515 and the clock's centre lies
// near y = 1017. y grows upward, so the arrows that raise a value have the larger y.
const float kClockY = kH - 230 * s;
const float kSnoozeY = 0.72f * kH;
// Left ends of the two snooze counters. A value's label lies 90 to the right and 18 up; a tap 170
// to the right raises the count, and a tap at kIntervalX itself lowers the interval. These offsets
// are not scaled by s.
const float kCountX = kW / 2 - 229, kIntervalX = kW / 2 + 68;
const float kSaveX = kW / 2 + 400 * s, kButtonY = 120 * s;

// The overview's alarm button and its first schedule row.
const std::string kOpenAlarm = tap(kW / 2, kH / 2 + 420 * so);
float overviewRowY(int k) {
    const float viewY = kH / 2 - 2 * 20 * so - 2 * 400 * so;
    return viewY + 2 * 400 * so - 3850 * so + (kH - 120 * so + 2650) * so -
           ((k - 1) * 350 + 90) * so;
}

// Time arrows around a clock centred at x: 1 minute up, 2 minute down, 3 hour up, 4 hour down.
std::string timeArrow(float clockX, int tag) {
    // Tags 1 and 2 are the right-hand pair and odd tags the upper arrows: tag 3 gives -170 and
    // +130 units, the upper left arrow.
    const float dx = tag <= 2 ? 170 * s : -170 * s;
    const float dy = tag % 2 == 1 ? 130 * s : -130 * s;
    return tap(clockX + dx, kClockY + dy);
}

// Lets a script step a value many times. n must not be negative, as the cast would make it a huge
// size.
std::vector<std::string> times(int n, const std::string& command) {
    return std::vector<std::string>(static_cast<size_t>(n), command);
}

// The four digits of a clock (or date) centred at x, read from a dump.
std::string digits(const rapidjson::Value& dump, float x) {
    const std::vector<Found> all = labels(dump);
    std::string out;
    for (float d : {-120.f, -60.f, 0.f, 60.f, 120.f}) {
        // The middle offset picks up the separator, so a clock reads as 07:00 and a date as 12/31.
        // A place without a label gives "?", which fails the comparison and still leaves the other
        // digits readable.
        const Found* l = labelAt(all, x + d * s, kClockY);
        out += l ? l->text() : "?";
    }
    return out;
}

struct Voice {
    int id;
    std::string text;
};
// Keeps the order in which kiraru-ctl lists the voices, because an index into the result is also
// taken as the row in the editor: voices[2] is matched with the check box tagged 2 and with
// alarm_voice_idx 2.
std::vector<Voice> alarmVoices(const std::string& dataDir) {
    auto run = ctl(dataDir, {"voices"});
    rapidjson::Document d;
    d.Parse(run.out.c_str());
    std::vector<Voice> out;
    for (const auto& v : d.GetArray()) {
        if (v["type"].GetInt() == 7) out.push_back({v["id"].GetInt(), v["text"].GetString()});
    }
    return out;
}

// Every key a prefix names, from `kiraru-ctl keys`.
std::map<std::string, std::string> keysWith(const std::string& dataDir,
                                            const std::vector<std::string>& prefixes) {
    auto run = ctl(dataDir, {"keys"});
    rapidjson::Document d;
    d.Parse(run.out.c_str());
    std::map<std::string, std::string> out;
    // Const iteration: clang reads C++20 comparisons of rapidjson's mutable iterators as ambiguous.
    for (const auto& m : std::as_const(d).GetObject()) {
        const std::string key = m.name.GetString();
        for (const auto& p : prefixes) {
            // rfind with start position 0 can match only at the front, so this is a starts-with
            // test.
            if (key.rfind(p, 0) != 0) continue;
            // Values become text so that keys of different types fit one map: a bool gives "true"
            // and the number 7 gives "7". What is neither a string nor a bool is read as an
            // integer.
            out[key] = m.value.IsString() ? m.value.GetString()
                       : m.value.IsBool() ? (m.value.GetBool() ? "true" : "false")
                                          : std::to_string(m.value.GetInt64());
        }
    }
    return out;
}

// fireAt counts seconds since 1970 in UTC, so later rings are found by plain adding: 300 for five
// minutes, 86400 for a day.
struct Post {
    long long fireAt;
    std::string message, sound;
};
std::vector<Post> spool(const std::string& dataDir) {
    auto run = ctl(dataDir, {"notifications"});
    rapidjson::Document d;
    d.Parse(run.out.c_str());
    std::vector<Post> out;
    // Output that is not an array gives an empty list, so the tests check the size before they
    // index a post.
    if (!d.IsArray()) return out;
    for (const auto& n : d.GetArray()) {
        out.push_back({n["fire_at"].GetInt64(), n["message"].GetString(), n["sound"].GetString()});
    }
    return out;
}

// Has to return void, because a failing ASSERT_EQ leaves its function with a plain return.
void freshFolder(const TempDir& dir) {
    ASSERT_EQ(ctl(dir.str(), {"import-voices"}).status, 0);
}

}  // namespace

// Three runs use the folder app. The first steps the clock without saving, so the second opens on
// the same fresh alarm, sets it and saves; the third reopens the saved alarm, pushes it to its
// limits and clears it. The folder tool gets the same choice from kiraru-ctl alone, which makes
// its keys and posts the yardstick for the app's.
TEST(AlarmEditor, AlarmPageSavesWhatKiraruCtlWritesForTheSameChoiceAndClearsAgain) {
    TempDir app, tool;
    freshFolder(app);
    freshFolder(tool);
    const std::vector<Voice> voices = alarmVoices(app.str());
    // The third voice is chosen below through voices[2], so a shorter list has to stop the test
    // here.
    ASSERT_GE(voices.size(), 4u);
    const float x = kW / 2;  // the clock sits in the middle on this page

    // Thursday 22:00 UTC: a fresh alarm opens at 07:00 with today ticked.
    std::vector<std::string> script = {"wait 0.1", "clock 1798149600", kOpenAlarm,
                                       "wait 0.3", "screen",           "dump"};  // 4, 5
    script.push_back(timeArrow(x, 2));                                           // 6
    script.push_back("dump");                                                    // 7 07:59
    script.push_back(timeArrow(x, 1));                                           // 8
    script.push_back("dump");                                                    // 9 07:00
    // From 07:00 seven steps reach 00:00 and the eighth wraps to 23:00.
    for (auto& c : times(8, timeArrow(x, 4))) script.push_back(c);               // 10-17
    script.push_back("dump");                                                    // 18 23:00
    script.push_back(timeArrow(x, 3));                                           // 19
    script.push_back("dump");                                                    // 20 00:00
    const size_t before = script.size();
    // From 00:00, seven hours and thirty minutes up end on 07:30, the time the second run also
    // sets.
    for (auto& c : times(7, timeArrow(x, 3))) script.push_back(c);
    for (auto& c : times(30, timeArrow(x, 1))) script.push_back(c);
    script.push_back("dump");  // 07:30, weekday buttons
    // A position in the script, so its answer is at atWeekdays + 1. The marks in the later scripts
    // are taken as size() after the push and are answer positions already.
    const size_t atWeekdays = script.size() - 1;
    // Guards the hand-counted positions noted above: a command added or removed there would shift
    // the fixed answer indices used below.
    ASSERT_EQ(before, 21u);

    auto first = runScreens(app.str(), "alarm", script);
    // The additional answer comes first, so script[i] is answered by answers[i + 1]: the screen
    // command at 4 is read from answers[5].
    ASSERT_EQ(first.answers.size(), script.size() + 1) << first.tool.err;
    ASSERT_TRUE(first.allOk()) << first.tool.out;
    EXPECT_STREQ(first.answers[5]["screen"].GetString(), "Alarm_detail Scene");
    const auto& opened = first.answers[6];
    EXPECT_EQ(digits(opened, x), "07:00");
    EXPECT_EQ(digits(first.answers[8], x), "07:59") << "minutes wrap below 0, hours stay";
    EXPECT_EQ(digits(first.answers[10], x), "07:00") << "and above 59";
    EXPECT_EQ(digits(first.answers[19], x), "23:00") << "hours wrap below 0";
    EXPECT_EQ(digits(first.answers[21], x), "00:00") << "and above 23";
    // The voice list: every alarm voice in id order, a line past 35 bytes cut at the last whole
    // character within 36 bytes and "…" added.
    std::vector<std::string> rows;
    for (const Found& l : labels(opened)) {
        // Rows are told from the other labels by their x alone, which comes to 105 * s, about 54.
        if (near(l.x(), 710 * s / 2 - 250 * s)) rows.push_back(l.text());
    }
    ASSERT_EQ(rows.size(), voices.size());
    for (size_t i = 0; i < voices.size(); ++i) {
        std::string want = voices[i].text;
        // Twelve three-byte characters are 36 bytes and so past the limit, yet the loop keeps all
        // twelve and the row is the full text with "…" added. A thirteenth is dropped, because 39
        // bytes exceed 36.
        if (want.size() > 35) {
            size_t cut = 0;
            for (size_t at = 0; at < want.size();) {
                const unsigned char c = static_cast<unsigned char>(want[at]);
                // The lead byte tells the length of a UTF-8 character. at moves by whole
                // characters and so does not land on a continuation byte, which this test would
                // take for the start of a two-byte character.
                const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                if (at + len > 36) break;
                at += len;
                cut = at;
            }
            want = want.substr(0, cut) + "…";
        }
        EXPECT_EQ(rows[i], want) << "row " << i;
    }

    const auto& set = first.answers[atWeekdays + 1];
    EXPECT_EQ(digits(set, x), "07:30");

    // The weekday row: Monday ... Saturday, Sunday, left to right around the middle, at
    // 0.29 H - 80; only today's "ON" shows.
    std::map<int, Found> buttons;
    // The type filter keeps the buttons themselves, and the tag becomes the key: 0 is Sunday, 1
    // Monday, up to 6 for Saturday. emplace keeps the first button of a tag, so a size of seven
    // means seven different tags.
    for (const Found& f : withImage(set, "img/9003_weekday.png")) {
        if (f.type() == "MenuItemImage") buttons.emplace(f.tag(), f);
    }
    ASSERT_EQ(buttons.size(), 7u);
    const int order[7] = {1, 2, 3, 4, 5, 6, 0};
    for (int i = 0; i < 7; ++i) {
        const Found& b = buttons.at(order[i]);
        EXPECT_TRUE(near(b.cy(), 0.29f * kH - 80, 0.5f));
        if (i > 0) {
            EXPECT_GT(b.cx(), buttons.at(order[i - 1]).cx());
        }
    }
    // Monday is leftmost and Sunday rightmost; centres equally far from x = 320 add up to 640.
    EXPECT_TRUE(near(buttons.at(1).cx() + buttons.at(0).cx(), kW, 0.5f)) << "centred";
    std::vector<bool> on(7);
    for (const Found& l : labels(set)) {
        if (l.text() != "ON") continue;
        for (const auto& [w, b] : buttons) {
            // A label belongs to the button that shares its centre. The shown flag is copied,
            // because an "ON" may be in the dump and yet be hidden.
            if (near(l.cx(), b.cx(), 0.5f)) on[static_cast<size_t>(w)] = l.shown;
        }
    }
    EXPECT_EQ(on, (std::vector<bool>{false, false, false, false, true, false, false}));

    // The count's interval buttons are inert at one notification.
    auto intervalButton = [&](const rapidjson::Value& dump) {
        for (const Found& f : withImage(dump, "img/sn_btn_l1.png")) {
            if (f.type() == "MenuItemImage" && near(f.x(), kIntervalX) && near(f.y(), kSnoozeY))
                return f;
        }
        // A null node stands for "not found", which is why dimmed.node is asserted before its
        // state is read.
        return Found{nullptr, false};
    };
    const Found dimmed = intervalButton(set);
    ASSERT_NE(dimmed.node, nullptr);
    EXPECT_FALSE(dimmed.enabled());
    EXPECT_EQ(dimmed.opacity(), 125);

    // Monday to Friday (Thursday is on), snooze 3 x 5, the third voice; then save.
    const float viewY = kH / 2 - 150;
    const float content = 210 * s + 150 * s * static_cast<float>(voices.size() - 1);
    auto checkY = [&](int row) {  // the list opens on row 0
        // content cancels out and leaves viewY + 550 * s - row * 150 * s, so the number of voices
        // does not move the rows while the list stands at its top. Row 2 lies near 418 + 129 =
        // 547.
        return viewY - (content - 605 * s) + content - 55 * s - static_cast<float>(row) * 150 * s;
    };
    const float checkX = kW / 4.625f + 710 * s / 2 + 300 * s;
    std::vector<std::string> second = {"wait 0.1", "clock 1798149600", kOpenAlarm, "wait 0.3"};
    // Copied before the choices are added, so the third run begins with the same four commands and
    // none of the taps.
    auto open = second;
    for (auto& c : times(30, timeArrow(x, 1))) second.push_back(c);
    // Thursday, tag 4, is left out: it is ticked already, and a tap would turn it off once other
    // days are on.
    for (int w : {1, 2, 3, 5}) second.push_back(tap(buttons.at(w).cx(), buttons.at(w).cy()));
    // The count has to go from 1 to 3 first, as the interval buttons do nothing while it is 1.
    for (auto& c : times(2, tap(kCountX + 170, kSnoozeY))) second.push_back(c);
    // Four steps down from the default of 9 minutes give 5.
    for (auto& c : times(4, tap(kIntervalX, kSnoozeY))) second.push_back(c);
    second.push_back(tap(checkX, checkY(2)));
    second.push_back("dump");
    // Taken after the dump was added, so answers[beforeSave] is that dump; the screen name and
    // dump after saving follow at + 4 and + 5.
    const size_t beforeSave = second.size();
    // The same second as the kT0 + 10 given to kiraru-ctl below, so both sides work out the coming
    // rings from one moment.
    second.push_back("clock 1798149610");
    second.push_back(tap(kSaveX, kButtonY));
    second.push_back("wait 0.3");
    second.push_back("screen");
    second.push_back("dump");
    auto saved = runScreens(app.str(), "alarm", second);
    ASSERT_EQ(saved.answers.size(), second.size() + 1) << saved.tool.err;
    ASSERT_TRUE(saved.allOk()) << saved.tool.out;
    const auto& chosen = saved.answers[beforeSave];
    const std::vector<Found> all = labels(chosen);
    EXPECT_EQ(labelAt(all, kCountX + 90, kSnoozeY + 18)->text(), "3回");
    EXPECT_EQ(labelAt(all, kIntervalX + 90, kSnoozeY + 18)->text(), "5分");
    EXPECT_TRUE(intervalButton(chosen).enabled());
    // Stays -1 when no ticked box is found, which cannot be mistaken for row 0.
    int checked = -1;
    for (const Found& f : withImage(chosen, "img/9008_chechbox_on.png")) {
        if (f.type() == "MenuItemImage") checked = f.tag();
    }
    EXPECT_EQ(checked, 2);
    EXPECT_STREQ(saved.answers[beforeSave + 4]["screen"].GetString(), "Alaem_top Scene");
    bool lineShown = false;
    for (const Found& l : labels(saved.answers[beforeSave + 5])) {
        // Text and visibility are tested on the same label, so a hidden line with the right text
        // does not count.
        lineShown |= l.text() == "月火水木金  07:30" && l.shown;
    }
    EXPECT_TRUE(lineShown);

    // The same choice through kiraru-ctl on a second fresh folder.
    auto viaCtl = ctl(tool.str(),
                      {"alarm", "set", "07:30", "--days", "mon,tue,wed,thu,fri", "--snooze", "3x5",
                       "--voice", std::to_string(voices[2].id)},
                      kT0 + 10);
    ASSERT_EQ(viaCtl.status, 0) << viaCtl.err;
    const std::vector<std::string> alarmKeys = {"alarm_"};
    const auto mine = keysWith(app.str(), alarmKeys);
    // Comparing the whole maps also catches a key that only one side wrote.
    EXPECT_EQ(mine, keysWith(tool.str(), alarmKeys));
    EXPECT_EQ(mine.size(), 14u) << "hour, minute, voice, row, seven days, count, interval, on";
    EXPECT_EQ(mine.at("alarm_voice"), std::to_string(voices[2].id));
    EXPECT_EQ(mine.at("alarm_voice_idx"), "2");

    // The posts: the coming Friday rings three times five minutes apart, Monday to Thursday
    // once, at 07:30 UTC.
    const std::vector<Post> posts = spool(app.str());
    const long long friday = 1798183800;  // 2026-12-25 07:30 UTC
    // Friday is the first ring after Thursday 22:00, 34200 seconds later, and it alone has the
    // repeats at + 300 and + 600. Monday comes three days after Friday, hence the factors 3 to 6.
    const long long expected[] = {friday,
                                  friday + 300,
                                  friday + 600,
                                  friday + 3 * 86400,
                                  friday + 4 * 86400,
                                  friday + 5 * 86400,
                                  friday + 6 * 86400};
    ASSERT_EQ(posts.size(), 7u);
    for (size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].fireAt, expected[i]);
        EXPECT_EQ(posts[i].message, voices[2].text);
        EXPECT_EQ(posts[i].sound,
                  "characters/kiraru/sounds/kiraru_" + std::to_string(voices[2].id) + ".mp3");
    }
    const std::vector<Post> theirs = spool(tool.str());
    ASSERT_EQ(theirs.size(), posts.size());
    for (size_t i = 0; i < posts.size(); ++i) EXPECT_EQ(theirs[i].fireAt, posts[i].fireAt);

    // The saved alarm opens again; "まいにち" turns every day on, again only today's (Thursday),
    // which then cannot be turned off; the snooze stops at 15 and at 1 minute.
    const std::string everyDay = tap(kW / 2, 0.29f * kH - 80 - 75);
    open.push_back("dump");
    const size_t reopened = open.size();
    open.push_back(everyDay);
    open.push_back("dump");
    const size_t allDays = open.size();
    open.push_back(everyDay);
    open.push_back(tap(buttons.at(4).cx(), buttons.at(4).cy()));
    // Twelve taps take the count from 3 to 15 and two more press against the limit. In the same
    // way four of the nine interval taps lead from 5 to 1 and five have no effect.
    for (auto& c : times(14, tap(kCountX + 170, kSnoozeY))) open.push_back(c);
    for (auto& c : times(9, tap(kIntervalX, kSnoozeY))) open.push_back(c);
    open.push_back("dump");
    const size_t limits = open.size();
    // "やめた！" empties the record and withdraws its posts; the editor stays.
    open.push_back(tap(kW / 2, kButtonY));
    open.push_back("wait 0.3");
    open.push_back("screen");
    open.push_back("dump");
    auto cleared = runScreens(app.str(), "alarm", open);
    ASSERT_EQ(cleared.answers.size(), open.size() + 1) << cleared.tool.err;
    // Matches labels against the button centres found in the first run, which works as long as the
    // weekday row keeps its place between runs.
    auto shownOn = [&](const rapidjson::Value& dump) {
        std::vector<bool> marks(7);
        for (const Found& l : labels(dump)) {
            if (l.text() != "ON") continue;
            for (const auto& [w, b] : buttons) {
                if (near(l.cx(), b.cx(), 0.5f)) marks[static_cast<size_t>(w)] = l.shown;
            }
        }
        return marks;
    };
    EXPECT_EQ(digits(cleared.answers[reopened], x), "07:30");
    EXPECT_EQ(shownOn(cleared.answers[reopened]),
              (std::vector<bool>{false, true, true, true, true, true, false}));
    EXPECT_EQ(shownOn(cleared.answers[allDays]), std::vector<bool>(7, true));
    EXPECT_EQ(shownOn(cleared.answers[limits]),
              (std::vector<bool>{false, false, false, false, true, false, false}));
    const std::vector<Found> atLimits = labels(cleared.answers[limits]);
    EXPECT_EQ(labelAt(atLimits, kCountX + 90, kSnoozeY + 18)->text(), "15回");
    EXPECT_EQ(labelAt(atLimits, kIntervalX + 90, kSnoozeY + 18)->text(), "1分");
    // The script ends with screen and dump, so their answers are the last two.
    EXPECT_STREQ(cleared.answers[open.size() - 1]["screen"].GetString(), "Alarm_detail Scene");
    EXPECT_EQ(digits(cleared.answers[open.size()], x), "07:00");
    // Clearing leaves the keys in place with default values and no weekday set, although a fresh
    // page opens with today ticked.
    const auto after = keysWith(app.str(), alarmKeys);
    for (int w = 0; w < 7; ++w) EXPECT_EQ(after.at("alarm_is_week" + std::to_string(w)), "false");
    EXPECT_EQ(after.at("alarm_hour"), "7");
    EXPECT_EQ(after.at("alarm_min"), "0");
    EXPECT_EQ(after.at("alarm_voice"), "1");
    EXPECT_EQ(after.at("alarm_voice_idx"), "0");
    EXPECT_EQ(after.at("alarm_snooz_count"), "1");
    EXPECT_EQ(after.at("alarm_snooz_interval"), "9");
    EXPECT_EQ(after.at("alarm_on"), "false");
    EXPECT_TRUE(spool(app.str()).empty());
}

// Here minutes carry, unlike on the alarm page: two steps up from 23:58 cross midnight and also
// change the day, month and year. The same run then fills the message box to its limit and saves,
// and the result is checked in the record, the overview's row and the posts.
TEST(AlarmEditor, SchedulePageCarriesMinutesIntoDaysAndKeepsTheTypedMessageExactly) {
    TempDir dir;
    freshFolder(dir);
    const float clockX = kW / 2 + 300 * s, dateX = kW / 2 - 300 * s;
    const std::string box = tap(kW / 2, 0.28f * kH - 50);
    // Markup, quotes and shell characters have to come through unchanged. The tooth counts as one
    // character although it takes four bytes in UTF-8.
    const std::string typed = "歯医者🦷<b>&\"'$(id)";  // 15 characters
    // 2026-12-31 23:58:20 UTC.
    std::vector<std::string> script = {
        "wait 0.1", "clock 1798761500",  tap(kW / 2, overviewRowY(1)),
        "wait 0.3", "get page_type int", "get schedule_id int",
        "dump"};  // 7
    script.push_back(timeArrow(clockX, 1));
    script.push_back(timeArrow(clockX, 1));
    script.push_back("dump");  // 10: 01/01 00:00
    script.push_back(tap(dateX, kClockY + 130 * s));
    script.push_back("dump");  // 12: 01/02
    // Undoes the day step, back to 01/01; nine hours up from 00:00 then give 09:00.
    script.push_back(tap(dateX, kClockY - 130 * s));
    for (auto& c : times(9, timeArrow(clockX, 3))) script.push_back(c);
    // Raises the count from 1 to 2, which is why two posts are expected at the end.
    script.push_back(tap(kCountX + 170, kSnoozeY));
    script.push_back(box);
    script.push_back("text " + typed);
    // A composition is still pending, so the next dump shows the box without it. The text
    // committed afterwards takes its place, and はいしゃ does not reach the message.
    script.push_back("compose はいしゃ");
    script.push_back("dump");
    const size_t composing = script.size();
    script.push_back("text です");
    // 15 typed characters and です make 17, so the limit of 20 cuts the fourth tooth.
    script.push_back("text 🦷🦷🦷🦷");  // only three more fit
    script.push_back("dump");
    const size_t limited = script.size();
    script.push_back(tap(kSaveX, kButtonY));
    script.push_back("wait 0.3");
    script.push_back("dump");
    script.push_back("get schedule_time_1 int");
    script.push_back("get schedule_txt_1 string");
    auto run = runScreens(dir.str(), "alarm", script);
    ASSERT_EQ(run.answers.size(), script.size() + 1) << run.tool.err;
    ASSERT_TRUE(run.allOk()) << run.tool.out;
    EXPECT_EQ(run.answers[5]["value"].GetInt(), 1);
    EXPECT_EQ(run.answers[6]["value"].GetInt(), 1);
    EXPECT_EQ(digits(run.answers[7], dateX), "12/31");
    EXPECT_EQ(digits(run.answers[7], clockX), "23:58");
    EXPECT_EQ(digits(run.answers[10], dateX), "01/01") << "23:59 and one minute more";
    EXPECT_EQ(digits(run.answers[10], clockX), "00:00");
    EXPECT_EQ(digits(run.answers[12], dateX), "01/02");

    // The fallback is wrapped in std::string because both returns of the lambda must have the same
    // type.
    auto boxText = [](const rapidjson::Value& dump) {
        for (const Found& f : nodes(dump, [](const Found& n) { return n.type() == "EditBox"; }))
            return f.text();
        return std::string("(no box)");
    };
    EXPECT_EQ(boxText(run.answers[composing]), typed) << "the composition is not text yet";
    const std::string message = typed + "です🦷🦷🦷";  // 20 characters
    EXPECT_EQ(boxText(run.answers[limited]), message);

    // Saved with the seconds it was opened with; it rings on the minute, twice (9 min apart).
    const long long when = 1798794020;  // 2027-01-01 09:00:20 UTC
    EXPECT_EQ(run.answers[limited + 4]["value"].GetInt64(), when);
    EXPECT_EQ(run.answers[limited + 5]["value"].GetString(), message);
    bool listed = false, shown = false;
    for (const Found& l : labels(run.answers[limited + 3])) {
        listed |= l.shown && l.text() == "2027/1/1(金) 09:00";
        shown |= l.shown && l.text() == message;
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(shown);
    const std::vector<Post> posts = spool(dir.str());
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].fireAt, when - 20);
    EXPECT_EQ(posts[1].fireAt, when - 20 + 9 * 60);
    EXPECT_EQ(posts[0].message, message);
}
