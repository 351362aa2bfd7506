// kiraru-ctl end to end: the real binary against a real data folder and the
// built asset tree.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Gives each test its own folder, named after the process and the test. data_ is only named here
// and not created, so a test can tell from its existence whether a command touched the disk.
class KiraruCtl : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kiraru-ctl-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        data_ = (dir_ / "data").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs kiraru-ctl with --data-dir <test folder> and the given arguments, TZ=UTC.
    Result ctl(std::vector<std::string> args, bool withDataDir = true) {
        // Put in front, since these options belong to the program and come before the command's
        // name.
        if (withDataDir) args.insert(args.begin(), {"--data-dir", data_});
        // The streams go to files, so the child cannot stall on a full pipe while the parent waits
        // for it to end.
        const fs::path outPath = dir_ / "stdout", errPath = dir_ / "stderr";
        // The program is started without a shell, so quotes, newlines and backslashes in arguments
        // arrive exactly as given.
        pid_t pid = fork();
        if (pid == 0) {
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            setenv("TZ", "UTC", 1);
            // Keeps a setting in the developer's environment from reaching the command.
            unsetenv("KIRARU_DEBUG");
            // The pointers lead into args, which lives until execv replaces the process. execv
            // needs the null pointer added at the end.
            std::vector<char*> argv{const_cast<char*>(KIRARU_CTL)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(KIRARU_CTL, argv.data());
            // Reached only when execv fails. _exit skips the test program's own exit handlers and
            // buffers in the forked copy, and no test expects 127.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        Result r;
        // A crash is reported as 128 plus the signal, 139 for signal 11, so it cannot pass for one
        // of the expected codes 0, 1 and 2.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = slurp(outPath);
        r.err = slurp(errPath);
        return r;
    }

    fs::path dir_;
    std::string data_;
};

TEST_F(KiraruCtl, HelpListsCommandsAndOptions) {
    Result r = ctl({"--help"}, false);
    ASSERT_EQ(r.code, 0);
    for (const char* word :
         {"--data-dir", "--assets", "--now", "--seed", "get KEY --type", "set KEY VALUE", "keys",
          "import-voices", "voices", "draw-voice TYPE"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
    EXPECT_FALSE(fs::exists(data_));  // help opens nothing
}

// Every command, and every sub-command its usage names (alarm set, service status, ...),
// prints the command's usage on --help, exits 0 and touches nothing.
TEST_F(KiraruCtl, EveryCommandAndSubCommandAnswersHelp) {
    const Result list = ctl({"--help"}, false);
    // The commands are read from the help text itself, so a new one is covered without a change
    // here. If the heading is missing, substr throws and the test fails.
    std::istringstream lines(list.out.substr(list.out.find("commands:")));
    int commands = 0;
    for (std::string line; std::getline(lines, line);) {
        // Two spaces of indent mark a command, six or more a continuation line; anything else is a
        // heading or blank.
        if (line.rfind("  ", 0) != 0 || line.rfind("      ", 0) == 0) continue;
        std::istringstream words(line);
        std::string name, usage;
        words >> name;
        std::getline(words, usage);
        std::vector<std::vector<std::string>> asks = {{name, "--help"}};
        // The first word of each alternative, when it is a sub-command's name.
        static const std::regex sub(R"((?:^ *|\| )([a-z][a-z-]+))");
        // Only lower-case words at the start or after "| " count. A usage of "set HH:MM | off"
        // gives set and off, while words such as KEY or --type are passed over.
        for (auto it = std::sregex_iterator(usage.begin(), usage.end(), sub);
             it != std::sregex_iterator(); ++it) {
            asks.push_back({name, (*it)[1], "--help"});
        }
        for (const auto& args : asks) {
            SCOPED_TRACE(args[0] + " " + args[1]);
            Result r = ctl(args);
            EXPECT_EQ(r.code, 0) << r.err;
            // rfind with position 0 only accepts a match at the very start. A sub-command's help
            // must show the usage of its parent command.
            EXPECT_EQ(r.out.rfind("usage: kiraru-ctl " + name + " ", 0), 0u) << r.out;
        }
        ++commands;
    }
    // Without this the test would pass even if the loop had recognised no command at all.
    EXPECT_GE(commands, 13);
    EXPECT_FALSE(fs::exists(data_));
}

TEST_F(KiraruCtl, UsageErrorsExitTwoWithAMessage) {
    // 4294967296 is 2 to the power 32: it would become 0 if cut to 32 bits, so it has to be
    // refused. The empty list stands for a call with no command.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"--bogus", "keys"},
        {"--now", "soon", "keys"},
        {"--seed"},
        {"get", "lv_001"},
        {"get", "lv_001", "--type", "float"},
        {"get", "lv_001", "--type", "int", "--default", "x"},
        {"set", "lv_001", "--type", "int"},
        {"set", "lv_001", "abc", "--type", "int"},
        {"set", "lv_001", "4294967296", "--type", "int"},
        {"set", "csv_finish", "yes", "--type", "bool"},
        {"keys", "extra"},
        {"draw-voice"},
        {"draw-voice", "five"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        Result r = ctl(args);
        EXPECT_EQ(r.code, 2);
        // Stdout stays empty on a usage error, so a script reading it gets no half answer.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("kiraru-ctl: "), std::string::npos);
    }
    EXPECT_EQ(ctl({"keys"}).out, "{}\n");  // the refused writes left nothing behind
}

TEST_F(KiraruCtl, GetSetAndKeysKeepTypes) {
    EXPECT_EQ(ctl({"get", "lv_001", "--type", "int"}).out, "0\n");
    EXPECT_EQ(ctl({"get", "lv_001", "--type", "int", "--default", "1"}).out, "1\n");
    EXPECT_EQ(ctl({"get", "csv_finish", "--type", "bool"}).out, "false\n");
    EXPECT_EQ(ctl({"get", "temp_txt", "--type", "string"}).out, "\"\"\n");
    EXPECT_EQ(ctl({"keys"}).out, "{}\n");  // reads create nothing

    // From here each value is written by one process and read back by another, so it must have
    // reached the file with its type.
    EXPECT_EQ(ctl({"set", "lv_001", "-12", "--type", "int"}).out,
              "{\"key\":\"lv_001\",\"value\":-12}\n");
    EXPECT_EQ(ctl({"set", "csv_finish", "true", "--type", "bool"}).code, 0);
    EXPECT_EQ(ctl({"set", "temp_txt", "\"起きて\"\n\\", "--type", "string"}).code, 0);

    EXPECT_EQ(ctl({"get", "lv_001", "--type", "int", "--default", "1"}).out, "-12\n");
    EXPECT_EQ(ctl({"get", "csv_finish", "--type", "bool"}).out, "true\n");
    EXPECT_EQ(ctl({"get", "temp_txt", "--type", "string"}).out, "\"\\\"起きて\\\"\\n\\\\\"\n");
    // Read with the wrong type: the default.
    EXPECT_EQ(ctl({"get", "lv_001", "--type", "string", "--default", "d"}).out, "\"d\"\n");
    // Keys come out sorted by name, not in the order they were set: csv_finish was written after
    // lv_001.
    EXPECT_EQ(ctl({"keys"}).out,
              "{\"csv_finish\":true,\"lv_001\":-12,\"temp_txt\":\"\\\"起きて\\\"\\n\\\\\"}\n");
}

TEST_F(KiraruCtl, FailuresExitOne) {
    // A plain file stands where the data folder should be, so no settings can be opened there.
    std::ofstream(dir_ / "file") << "x";
    Result r = ctl({"--data-dir", (dir_ / "file").string(), "keys"}, false);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot use the saved settings"), std::string::npos);

    fs::create_directories(dir_ / "no-assets");
    // Unlike the case above, the count is still printed on stdout; only the exit code and stderr
    // tell of the failure.
    r = ctl({"--assets", (dir_ / "no-assets").string(), "import-voices"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "{\"count\":0}\n");
    EXPECT_NE(r.err.find("no voice list"), std::string::npos);
}

struct Voice {
    int id, type, lv, status;
    std::string text, sound, motion;
};

// Matches whole objects with the fields in exactly this order. One that differs, or whose text
// holds an escaped quote, is dropped without an error, so callers check the number of voices.
std::vector<Voice> parseVoices(const std::string& json) {
    static const std::regex item(
        R"re(\{"id":(\d+),"type":(\d+),"lv":(\d+),"status":(\d),"text":"([^"]*)","sound":"([^"]*)","motion":"([^"]*)"\})re");
    std::vector<Voice> out;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), item);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out.push_back(
            {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), m[5], m[6], m[7]});
    }
    return out;
}

TEST_F(KiraruCtl, ImportedVoicesHaveStatusesFollowingTheLevel) {
    EXPECT_EQ(ctl({"voices"}).out, "[]\n");
    Result r = ctl({"import-voices"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "{\"count\":202}\n");
    EXPECT_EQ(ctl({"get", "csv_finish", "--type", "bool"}).out, "true\n");

    for (int level : {1, 10, 30}) {
        SCOPED_TRACE(level);
        // The level changes without a new import, so the statuses have to be worked out from the
        // current level when listing.
        ctl({"set", "lv_001", std::to_string(level), "--type", "int"});
        r = ctl({"voices"});
        ASSERT_EQ(r.code, 0);
        const std::vector<Voice> voices = parseVoices(r.out);
        ASSERT_EQ(voices.size(), 202u);
        for (size_t i = 0; i < voices.size(); ++i) {
            const Voice& v = voices[i];
            // Ids run from 1 without gaps; the draw test below relies on this to find a voice by
            // its id.
            ASSERT_EQ(v.id, static_cast<int>(i) + 1);
            // Type 7 has status 3 at any level. Otherwise, at level 10, a voice of lv 10 or less
            // gives 2, lv 11 gives 1 as the next to come, and lv 12 gives 0.
            const int expected = v.type == 7 ? 3 : v.lv <= level ? 2 : v.lv == level + 1 ? 1 : 0;
            EXPECT_EQ(v.status, expected) << "voice " << v.id << " lv " << v.lv;
            EXPECT_FALSE(v.text.empty());
            char name[16];
            std::snprintf(name, sizeof name, "kiraru_%03d", v.id);
            EXPECT_EQ(v.sound, std::string("characters/kiraru/sounds/") + name + ".mp3");
            EXPECT_EQ(v.motion, std::string(name) + ".mtn");
        }
    }
}

TEST_F(KiraruCtl, DrawsFollowTypeHourAndSeed) {
    ASSERT_EQ(ctl({"import-voices"}).code, 0);
    const std::vector<Voice> voices = parseVoices(ctl({"voices"}).out);
    ASSERT_EQ(voices.size(), 202u);
    // Turns a printed id into the type of that voice. Ids start at 1 and the vector at 0, hence
    // the minus one; -1, for no voice, is passed through and not used as an index.
    const auto typeOf = [&](const std::string& out) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(out, m, std::regex(R"(\{"id":(-?\d+)\}\n)"))) << out;
        const int id = m.empty() ? -1 : std::stoi(m[1]);
        return id < 1 ? id : voices[static_cast<size_t>(id - 1)].type;
    };
    const std::string morning = "1767250800";  // 2026-01-01 07:00 UTC
    const std::string evening = "1767288600";  // 2026-01-01 17:30 UTC
    std::map<int, int> seen;
    // Asking for type 5 may also give a voice for the time of day: type 1 at 07:00, type 3 at
    // 17:30. The seeds are fixed, so the forty draws come out the same on each run.
    for (int seed = 0; seed < 40; ++seed) {
        const std::string s = std::to_string(seed);
        ++seen[typeOf(ctl({"--now", morning, "--seed", s, "draw-voice", "5"}).out)];
        const int e = typeOf(ctl({"--now", evening, "--seed", s, "draw-voice", "5"}).out);
        EXPECT_TRUE(e == 5 || e == 3) << e;
    }
    EXPECT_EQ(seen.size(), 2u);  // morning and random voices, nothing else
    EXPECT_TRUE(seen.count(1) && seen.count(5));

    // Same seed and time: the same voice.
    const Result a = ctl({"--now", morning, "--seed", "7", "draw-voice", "6"});
    EXPECT_EQ(a.out, ctl({"--now", morning, "--seed", "7", "draw-voice", "6"}).out);
    EXPECT_EQ(typeOf(a.out), 6);
    EXPECT_EQ(typeOf(ctl({"draw-voice", "7"}).out), 7);
    // An unused type is not an error in the output: the id is -1.
    EXPECT_EQ(ctl({"draw-voice", "13"}).out, "{\"id\":-1}\n");
}

}  // namespace
