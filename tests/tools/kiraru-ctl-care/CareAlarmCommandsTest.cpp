// kiraru-ctl's care, tick, reschedule, notifications, alarm and schedule commands, run as a
// separate process against a real data folder and a small asset tree of their own.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/SettingsStore.h"
#include "engine/system/Clock.h"
#include "support/DamagedPage.h"

namespace {

namespace fs = std::filesystem;

// A code of -1 means the command gave no exit code, because the pipe did not open or its end was
// not a normal exit. No test expects -1, so such a run fails its checks.
struct Result {
    int code = -1;
    std::string out, err;
};

// Quotes one argument for the shell that popen starts. A quote inside closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Spaces, newlines and Japanese text
// pass unchanged.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Owns a throwaway folder with its own assets and data, and sets the time zone of the test process
// to the one the command gets. Both sides must agree, since the tests work out expected times with
// Clock::fromLocal. Keep one object alive at a time: the zone is shared by the whole process, and
// the destructor clears it.
class Ctl {
  public:
    explicit Ctl(const std::string& zone) : zone_(zone) {
        // The process id keeps test programs running side by side apart, and the counter separates
        // the objects made within one program. A folder left by an earlier run under the same name
        // is cleared first.
        root_ = fs::path(KIRARU_BINARY_DIR) / "test-tmp" /
                ("ctl-care-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(root_);
        fs::create_directories(root_ / "assets/characters/kiraru/sounds");
        // Voices 1, 2 and 6 are alarm voices; 3 to 5 answer feedings (hungry, normal, full).
        std::ofstream(root_ / "assets/characters/kiraru/sounds/voice.csv")
            << "id,type,lv\n1,7,0\n2,7,0\n3,9,0\n4,10,0\n5,11,0\n6,7,0\n";
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    // Removal uses the error_code form because a throw from a destructor would end the test
    // program. TZ is unset, not put back to what it was before.
    ~Ctl() {
        std::error_code ec;
        fs::remove_all(root_, ec);
        ::unsetenv("TZ");
        ::tzset();
    }

    // Builds one shell command line, runs it and collects both streams. The fixed seed and the
    // given time make the output repeatable. Stdout comes through the pipe and stderr through a
    // file, so the two stay apart.
    Result run(std::int64_t now, const std::vector<std::string>& args) {
        std::string cmd = std::string("TZ=") + quote(zone_) + " " + quote(KIRARU_CTL_PATH) +
                          " --data-dir " + quote((root_ / "data").string()) + " --assets " +
                          quote((root_ / "assets").string()) + " --seed 7 --now " +
                          std::to_string(now);
        for (const auto& a : args) cmd += " " + quote(a);
        const fs::path errFile = root_ / "stderr.txt";
        cmd += " 2>" + quote(errFile.string());
        Result r;
        FILE* pipe = ::popen(cmd.c_str(), "r");
        if (!pipe) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
        // pclose waits for the command to end, so the stderr file is complete when it is read
        // below.
        const int status = ::pclose(pipe);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = slurp(errFile);
        return r;
    }
    // For steps that must succeed. A failure is recorded but does not stop the test, and the
    // result is returned either way. The message reads args[0], so the list must not be empty.
    Result ok(std::int64_t now, const std::vector<std::string>& args) {
        Result r = run(now, args);
        EXPECT_EQ(r.code, 0) << args[0] << ": " << r.err;
        return r;
    }

    // Lets a test damage, lock or open a database behind the command's back.
    std::string dataFile(const std::string& name) const { return (root_ / "data" / name).string(); }

  private:
    static inline int counter_ = 0;
    std::string zone_;
    fs::path root_;
};

// Collects the field's whole-number values in the order they appear, at any depth, by matching
// text instead of parsing JSON. The leading quote in the pattern keeps "id" from matching the end
// of a longer name. The name goes into the pattern unescaped, so it must hold no regex characters.
std::vector<std::int64_t> numbersOf(const std::string& json, const std::string& field) {
    std::vector<std::int64_t> out;
    const std::regex re("\"" + field + "\":(-?[0-9]+)");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), re); it != std::sregex_iterator();
         ++it) {
        out.push_back(std::stoll((*it)[1]));
    }
    return out;
}

// One story on a single data folder: open at t, feed at t + 1, refused requests at t + 2, then a
// frame at t + 7201. Each step relies on the state the one before it saved.
TEST(KiraruCtlCare, FirstRunFeedingAndErrors) {
    Ctl ctl("UTC");
    const std::int64_t t = 1'790'000'000;
    ctl.ok(t, {"import-voices"});
    Result open = ctl.ok(t, {"care", "open"});
    EXPECT_NE(open.out.find("\"lv\":1,\"exp\":0,\"hp_now\":0,\"hp_max\":30,\"bonus\":0"),
              std::string::npos)
        << open.out;
    // The limits come in slot order: slots 1 to 5 run out 86400 seconds, one day, after the first
    // opening, and slots 6 to 10 hold 0.
    EXPECT_EQ(numbersOf(open.out, "limit"),
              (std::vector<std::int64_t>{t + 86400, t + 86400, t + 86400, t + 86400, t + 86400, 0,
                                         0, 0, 0, 0}));

    Result feed = ctl.ok(t + 1, {"care", "feed", "1"});
    // 0 of 30 HP: one EXP (four with the lucky colour) and level 2; a hungry voice.
    EXPECT_TRUE(feed.out == "{\"gain\":1,\"sparkle\":0,\"voice\":3,\"level_up\":true}\n" ||
                feed.out == "{\"gain\":4,\"sparkle\":0,\"voice\":3,\"level_up\":true}\n")
        << feed.out;
    Result status = ctl.ok(t + 1, {"care", "status"});
    EXPECT_NE(status.out.find("\"lv\":2"), std::string::npos) << status.out;
    // The regular bun took HP from 0 to 10; the drain checked at the end starts from this value.
    EXPECT_NE(status.out.find("\"hp_now\":10"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("{\"slot\":1,\"full\":false"), std::string::npos) << status.out;

    // Code 1 is for a well-formed request that the saved state does not allow, code 2 for a
    // mistake in the command line itself.
    struct Bad {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const Bad bad[] = {
        {{"care", "feed", "1"}, 1, "holds no bun"},
        {{"care", "feed", "11"}, 2, "1 to 10"},
        {{"care", "feed"}, 2, "one slot"},
        {{"care", "nap"}, 2, "unknown care command"},
    };
    for (const Bad& b : bad) {
        Result r = ctl.run(t + 2, b.args);
        EXPECT_EQ(r.code, b.code) << b.args.back();
        EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    }

    // Two hours and a frame later a regular bun fills slot 1 again; HP drained by 12.
    Result frame = ctl.ok(t + 7201, {"care", "frame"});
    EXPECT_NE(frame.out.find("{\"slot\":1,\"full\":true"), std::string::npos) << frame.out;
    // 10 HP less 12 stops at 0 instead of going to -2.
    EXPECT_NE(frame.out.find("\"hp_now\":0"), std::string::npos) << frame.out;
}

TEST(KiraruCtlCare, RescheduleListsWhatTheRecordsPost) {
    // The zones cover UTC, daylight time and half-hour offsets. New York put its clocks forward on
    // 8 March 2026, the day before the time used here.
    for (const char* zone : {"UTC", "America/New_York", "Australia/Adelaide", "Asia/Kolkata"}) {
        Ctl ctl(zone);
        // Must follow the construction of ctl, which sets the zone this conversion depends on.
        const std::int64_t now = stage::Clock::fromLocal(2026, 3, 9, 6, 0, 25);  // Monday
        ctl.ok(now, {"import-voices"});
        Result set = ctl.ok(
            now, {"alarm", "set", "07:30", "--days", "mon,wed", "--snooze", "3x5", "--voice", "2"});
        // Days are printed as numbers, with Monday as 1 and Wednesday as 3.
        EXPECT_EQ(set.out,
                  "{\"on\":true,\"hour\":7,\"min\":30,\"days\":[1,3],\"snooze_count\":3,"
                  "\"snooze_interval\":5,\"voice\":2}\n")
            << zone;
        Result add = ctl.ok(now, {"schedule", "add", "2026-03-10 09:15", "--message", "はいしゃ",
                                  "--snooze", "2x10"});
        // The editor keeps the seconds of the moment it was opened; the post drops them.
        EXPECT_EQ(numbersOf(add.out, "time"),
                  std::vector<std::int64_t>{stage::Clock::fromLocal(2026, 3, 10, 9, 15, 25)})
            << zone;

        // Ten minutes on it is 06:10:25, still before the first alarm at 07:30, so no post has
        // fallen due.
        const std::int64_t later = now + 600;
        Result re = ctl.ok(later, {"reschedule"});
        Result listed = ctl.ok(later, {"notifications"});
        // What reschedule prints must equal what a separate process then reads from the spool.
        EXPECT_EQ(re.out, listed.out);
        const auto at = [](int d, int h, int m) {
            return stage::Clock::fromLocal(2026, 3, d, h, m, 0);
        };
        // Snooze 3x5 gives Monday three posts, 07:30, 07:35 and 07:40, while Wednesday gets only
        // 07:30. The schedule's 2x10 gives 09:15 and 09:25. The alarm's posts come before the
        // schedule's, so the 11th stands ahead of the 10th: the list is not sorted by time.
        EXPECT_EQ(numbersOf(listed.out, "fire_at"),
                  (std::vector<std::int64_t>{at(9, 7, 30), at(9, 7, 35), at(9, 7, 40),
                                             at(11, 7, 30), at(10, 9, 15), at(10, 9, 25)}))
            << zone << listed.out;
        // The records have been posted three times by now, yet the ids start at 1: a new posting
        // replaces the old set instead of adding to it.
        EXPECT_EQ(numbersOf(listed.out, "id"), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
        EXPECT_NE(listed.out.find("\"message\":\"はいしゃ\""), std::string::npos);
        // Voice 2 becomes a file name with the id padded to three digits.
        EXPECT_NE(listed.out.find("characters/kiraru/sounds/kiraru_002.mp3"), std::string::npos);

        // The switch to off leaves only the schedule; removing it leaves nothing.
        Result off = ctl.ok(later, {"alarm", "off"});
        EXPECT_NE(off.out.find("\"on\":false"), std::string::npos);
        EXPECT_EQ(numbersOf(ctl.ok(later, {"notifications"}).out, "fire_at"),
                  (std::vector<std::int64_t>{at(10, 9, 15), at(10, 9, 25)}));
        ctl.ok(later, {"schedule", "remove", "1"});
        EXPECT_EQ(ctl.ok(later, {"notifications"}).out, "[]\n");
        Result list = ctl.ok(later, {"schedule", "list"});
        // The list shows all ten slots even when they are empty, with time 0 in each. The
        // parentheses build ten zeros; braces would build the two values 10 and 0.
        EXPECT_EQ(numbersOf(list.out, "time"), std::vector<std::int64_t>(10, 0));
    }
}

// A page of the spool or of the saved settings goes bad while the file header stays sound. No
// command aborts; the next saved schedule is posted on a new spool beside the earlier ones.
TEST(KiraruCtlCare, DamagedPagesNeverAbortACommandAndLoseNoNewAlarm) {
    // The schedules below fall on 1 January 2027, a month ahead, so they are still to come at
    // every posting.
    const std::int64_t now = stage::Clock::fromLocal(2026, 12, 1, 8, 0, 0);
    // Listing reads the table in id order; the index is read by the service and the re-posting.
    for (const auto& [page, listingFails] :
         {std::pair{"notifications", true}, std::pair{"notifications_fire_at", false}}) {
        SCOPED_TRACE(page);
        Ctl ctl("UTC");
        ctl.ok(now, {"import-voices"});
        ctl.ok(now, {"schedule", "add", "2027-01-01 08:00", "--message", "one"});
        kiraru::test::damagePage(ctl.dataFile("notifications.db"), page);

        // Uses run, not ok, because the expected exit code depends on which page was damaged.
        Result read = ctl.run(now, {"notifications"});
        if (listingFails) {
            EXPECT_EQ(read.code, 1) << read.err;
            EXPECT_EQ(read.out, "");
            EXPECT_NE(read.err.find("malformed"), std::string::npos) << read.err;
        } else {
            EXPECT_EQ(read.code, 0) << read.err;
        }

        // Damaged afresh before each command that writes, so that the add here and the reschedule
        // below both start from a bad page, whatever the command before them left behind.
        kiraru::test::damagePage(ctl.dataFile("notifications.db"), page);
        ctl.ok(now, {"schedule", "add", "2027-01-01 09:00", "--message", "two"});
        Result listed = ctl.ok(now, {"notifications"});
        // The first message survives the damage because posts are made again from the saved
        // schedules, which lie in settings.db and not in the spool.
        EXPECT_NE(listed.out.find("\"message\":\"one\""), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find("\"message\":\"two\""), std::string::npos) << listed.out;
        kiraru::test::damagePage(ctl.dataFile("notifications.db"), page);
        // The rebuilt list must match the earlier one to the letter, ids included.
        EXPECT_EQ(ctl.ok(now, {"reschedule"}).out, listed.out);
    }
    // The second name is the index SQLite creates by itself for a unique or primary key of the
    // settings table.
    for (const char* page : {"settings", "sqlite_autoindex_settings_1"}) {
        SCOPED_TRACE(page);
        Ctl ctl("UTC");
        ctl.ok(now, {"import-voices"});
        ctl.ok(now, {"schedule", "add", "2027-01-01 08:00", "--message", "one"});
        kiraru::test::damagePage(ctl.dataFile("settings.db"), page);
        // Started from defaults (the damaged file kept aside); the spool follows the records.
        Result list = ctl.ok(now, {"schedule", "list"});
        // ok has already required exit code 0, so the damage is reported on stderr as a warning
        // while the command carries on.
        EXPECT_NE(list.err.find("damaged"), std::string::npos) << list.err;
        // Starting from defaults also loses the record of the earlier import, so the voices are
        // imported again before a schedule is added.
        ctl.ok(now, {"import-voices"});
        ctl.ok(now, {"schedule", "add", "2027-01-01 09:00", "--message", "two"});
        EXPECT_NE(ctl.ok(now, {"notifications"}).out.find("\"message\":\"two\""),
                  std::string::npos);
    }
}

// A re-posting that cannot be saved (another process holds the spool's write lock past the
// wait) fails the command with a message; the record itself is saved.
TEST(KiraruCtlCare, ARepostingThatIsNotSavedFailsTheCommand) {
    const std::int64_t now = stage::Clock::fromLocal(2026, 12, 1, 8, 0, 0);
    Ctl ctl("UTC");
    ctl.ok(now, {"import-voices"});
    // This posts the 06:00 set that must still be in the spool at the end.
    ctl.ok(now, {"alarm", "set", "06:00", "--days", "daily"});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(ctl.dataFile("notifications.db").c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would take no lock until its first
    // statement, and the command would get through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Result set = ctl.run(now, {"alarm", "set", "07:00", "--days", "daily"});
    // Let go before the checks, so that the commands run below find the spool free.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(set.code, 1);
    EXPECT_EQ(set.out, "");
    EXPECT_NE(set.err.find("not re-posted"), std::string::npos) << set.err;
    // The record is saved apart from the posts: the alarm already says 7 while the spool still
    // holds the set for 6.
    EXPECT_NE(ctl.ok(now, {"alarm", "show"}).out.find("\"hour\":7"), std::string::npos);
    const auto fires = numbersOf(ctl.ok(now, {"notifications"}).out, "fire_at");
    // Stops the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(fires.empty());
    // At 08:00 on 1 December that day's 06:00 has passed, so the first post is for the 2nd. Had
    // the new set been saved, this would be 07:00.
    EXPECT_EQ(fires.front(), stage::Clock::fromLocal(2026, 12, 2, 6, 0, 0))
        << "the previous set stays";
}

// The app holds the saved settings open while kiraru-ctl, another process, changes them: the
// app's store follows (within a frame, at once at a batch) and never writes back what it saw
// before; a file another process replaced gets what the app knew.
TEST(KiraruCtlCare, AStoreHeldOpenFollowsKiraruCtlWrites) {
    using stage::SettingsStore;
    // Sleeps just past the store's refresh interval, so that the next read has to look at the file
    // again.
    const auto nextFrame = [] {
        std::this_thread::sleep_for(SettingsStore::kRefreshInterval + std::chrono::milliseconds(5));
    };
    const std::int64_t now = stage::Clock::fromLocal(2026, 12, 1, 8, 0, 0);
    Ctl ctl("UTC");
    ctl.ok(now, {"import-voices"});
    ctl.ok(now, {"alarm", "set", "06:00", "--days", "mon"});
    // Stands for the running app and stays open to the end, while each ctl call is a separate
    // process writing the same file.
    auto app = SettingsStore::open(ctl.dataFile("settings.db"));
    EXPECT_EQ(app->getInt("alarm_hour"), 6);
    ASSERT_TRUE(app->getBool("alarm_on"));

    ctl.ok(now, {"alarm", "set", "07:30", "--days", "tue"});
    nextFrame();
    EXPECT_EQ(app->getInt("alarm_hour"), 7);
    EXPECT_EQ(app->getInt("alarm_min"), 30);
    // Each weekday has its own key, week1 for Monday and week2 for Tuesday. Setting a new list
    // must clear the old day as well as set the new one.
    EXPECT_FALSE(app->getBool("alarm_is_week1"));
    EXPECT_TRUE(app->getBool("alarm_is_week2"));

    // Switched off from the command line; the app, which saw it on, switches it on again.
    ctl.ok(now, {"alarm", "off"});
    nextFrame();
    EXPECT_FALSE(app->getBool("alarm_on"));
    // The store first read true here. If it compared against that old value it would skip the
    // write as no change, and the alarm would stay off.
    EXPECT_TRUE(app->setBool("alarm_on", true));
    EXPECT_NE(ctl.ok(now, {"alarm", "show"}).out.find("\"on\":true"), std::string::npos);

    ctl.ok(now, {"set", "lv_001", "10", "--type", "int"});
    {
        // There is no wait before this batch, so the 10 can only be seen if opening the batch
        // refreshes the store. The braces end the batch before the file is replaced below.
        SettingsStore::Batch batch(*app);
        EXPECT_EQ(app->getInt("lv_001"), 10) << "a batch starts from the newest values";
    }

    // kiraru-ctl finds the file damaged, keeps it aside and starts a new one with its change.
    kiraru::test::damagePage(ctl.dataFile("settings.db"), "settings");
    ctl.ok(now, {"set", "lv_002", "5", "--type", "int"});
    nextFrame();
    EXPECT_EQ(app->getInt("lv_002"), 5);
    // The new file began with only lv_002, so this 7 comes from what the store already knew.
    EXPECT_EQ(app->getInt("alarm_hour"), 7);
    // Read by another process, so the store must have written its known values into the new file,
    // not just kept them in memory. lv_001 is among them because the batch above read it.
    EXPECT_EQ(ctl.ok(now, {"get", "alarm_hour", "--type", "int"}).out, "7\n");
    EXPECT_EQ(ctl.ok(now, {"get", "lv_001", "--type", "int"}).out, "10\n");
}

// The gap counts from the last periodic re-post. After t + 10, the ticks at t + 30 and t + 40 are
// 20 and 30 seconds on and do nothing; t + 41 is 31 on and posts. From there t + 60 is 19 on, and
// t + 72 is 31 again.
TEST(KiraruCtlCare, TickRepostsEveryThirtyOneSeconds) {
    Ctl ctl("Australia/Adelaide");
    const std::int64_t t = 1'790'000'000;
    ctl.ok(t, {"import-voices"});
    ctl.ok(t, {"alarm", "set", "07:00", "--days", "daily"});
    struct Step {
        std::int64_t at;
        bool reposted;
    };
    // Saving the alarm re-posts but leaves the periodic stamp alone: the first tick re-posts.
    for (const Step& s : {Step{t + 10, true}, Step{t + 30, false}, Step{t + 40, false},
                          Step{t + 41, true}, Step{t + 60, false}, Step{t + 72, true}}) {
        // Each tick is a new process, so the time of the last re-post has to be kept in the data
        // folder.
        Result r = ctl.ok(s.at, {"tick"});
        EXPECT_NE(r.out.find(s.reposted ? "\"reposted\":true" : "\"reposted\":false"),
                  std::string::npos)
            << s.at - t << ": " << r.out;
    }
}

TEST(KiraruCtlCare, EditorRangesAreEnforced) {
    Ctl ctl("UTC");
    const std::int64_t t = 1'790'000'000;
    ctl.ok(t, {"import-voices"});
    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    const Bad bad[] = {
        {{"alarm", "set", "24:00"}, "HH:MM"},
        {{"alarm", "set", "7:60"}, "HH:MM"},
        {{"alarm", "set", "07:00", "--snooze", "16x5"}, "1 to 15"},
        {{"alarm", "set", "07:00", "--snooze", "3x0"}, "1 to 10"},
        {{"alarm", "set", "07:00", "--snooze", "3"}, "COUNTxMINUTES"},
        {{"alarm", "set", "07:00", "--days", "mon,funday"}, "--days"},
        {{"alarm", "set", "07:00", "--voice", "3"}, "not one of the alarm voices"},
        {{"schedule", "add", "2026-02-30 08:00"}, "existing local"},
        {{"schedule", "add", "2026-03-01 8:00"}, "existing local"},
        {{"schedule", "add", "2026-03-01 08:00", "--message", "123456789012345678901"},
         "at most 20"},
        {{"schedule", "remove", "0"}, "1 to 10"},
    };
    for (const Bad& b : bad) {
        Result r = ctl.run(t, b.args);
        // The messages here read args[2], so each row needs at least three arguments.
        EXPECT_EQ(r.code, 2) << b.args[2];
        EXPECT_NE(r.err.find(b.message), std::string::npos) << b.args[2] << ": " << r.err;
    }
    // No refused command may have saved part of its change: the alarm still shows its defaults.
    EXPECT_EQ(ctl.ok(t, {"alarm", "show"}).out,
              "{\"on\":false,\"hour\":0,\"min\":0,\"days\":[],\"snooze_count\":0,"
              "\"snooze_interval\":0,\"voice\":0}\n");
    // Twenty characters of Japanese are fine; an eleventh schedule is not.
    for (int i = 0; i < 10; ++i) {
        // i % 9 + 1 keeps the day to one digit: i = 8 gives the 9th and i = 9 the 1st again, so
        // two schedules share a time and still take a slot each. The message is 20 characters but
        // 60 bytes of UTF-8, which shows that the limit counts characters.
        ctl.ok(t, {"schedule", "add", "2027-01-0" + std::to_string(i % 9 + 1) + " 08:00",
                   "--message", "あいうえおかきくけこさしすせそたちつてと"});
    }
    Result full = ctl.run(t, {"schedule", "add", "2027-02-01 08:00"});
    // The request is well formed and only the state refuses it, hence 1 and not 2.
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("all ten"), std::string::npos);
    // Slot 3 is filled at this point, so the first removal succeeds; the same command then finds
    // it empty and fails.
    Result empty = ctl.run(t, {"schedule", "remove", "3"});
    EXPECT_EQ(empty.code, 0);
    Result again = ctl.run(t, {"schedule", "remove", "3"});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("is empty"), std::string::npos);
}

}  // namespace
