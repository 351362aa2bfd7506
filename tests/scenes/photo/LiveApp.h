#pragma once
// The app headless on the photo screen, driven command by command over a pipe, so a test can
// wait in real time for what arrives from the host's own thread (a picked picture) while the
// frames run. Every command's JSON answer is parsed; the process is always ended.

#include <fcntl.h>
#include <poll.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/AppScenario.h"
#include "support/ToolRun.h"

namespace phototest {

namespace fs = std::filesystem;

// The design area is 640 x 1136; the tests size the window to it, so a design point (x, y)
// is the window pixel (x, 1136 - y).
inline constexpr float kW = 640, kH = 1136;
inline constexpr float kS = kW / 1242;
inline constexpr float kU = 120 * kS;

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Imports the voice list once into a data folder, as the splash would.
inline void importVoices(const std::string& dataDir) {
    auto r = kiraru::test::runCtl(dataDir, {"import-voices"});
    if (r.status != 0) throw std::runtime_error("import-voices failed: " + r.err);
}

class LiveApp {
  public:
    // `env`: the whole environment of the app (TZ and the dummy audio driver are added).
    LiveApp(const std::string& dataDir, std::map<std::string, std::string> env,
            const std::string& logFile, const std::string& firstScreen = "photo") {
        env["TZ"] = "UTC";
        env["SDL_AUDIODRIVER"] = "dummy";
        std::vector<std::string> envs;
        for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
        std::vector<std::string> argv = {kiraru::test::kiraruBinary(),
                                         "--headless",
                                         "--script",
                                         "-",
                                         "--data-dir",
                                         dataDir,
                                         "--first-screen",
                                         firstScreen,
                                         "--seed",
                                         "5"};
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        std::vector<char*> a, e;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : envs) e.push_back(s.data());
        e.push_back(nullptr);
        if (posix_spawn(&pid_, a[0], &actions, nullptr, a.data(), e.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toApp_ = in[1];
        fromApp_ = out[0];
    }
    ~LiveApp() {
        if (toApp_ >= 0) ::close(toApp_);
        if (pid_ > 0) {
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        if (fromApp_ >= 0) ::close(fromApp_);
    }
    LiveApp(const LiveApp&) = delete;
    LiveApp& operator=(const LiveApp&) = delete;

    bool running() const { return pid_ > 0; }

    // Ends the run ("quit", then end of input) and returns the app's exit status: 0 for a run
    // without errors, sanitizer reports included; -1 when it had to be killed.
    int finish() {
        if (pid_ <= 0) return -1;
        send("quit");
        ::close(toApp_);
        toApp_ = -1;
        int status = 0;
        for (int i = 0; i < 600; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    // Sends one command and parses its answer (a null document when the app is gone).
    rapidjson::Document send(const std::string& command) {
        rapidjson::Document d;
        const std::string line = command + "\n";
        if (::write(toApp_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return d;
        std::string answer;
        for (;;) {
            const size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                answer = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                break;
            }
            pollfd p{fromApp_, POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0) return d;
            char chunk[65536];
            const ssize_t n = ::read(fromApp_, chunk, sizeof chunk);
            if (n <= 0) return d;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        d.Parse(answer.c_str());
        return d;
    }

    // A tap at a design point.
    rapidjson::Document tapDesign(float x, float y) {
        return send("tap " + std::to_string(x) + " " + std::to_string(kH - y));
    }

    // Runs frames until `done` holds for the `photo` answer, or `seconds` of real time passed.
    bool waitForPhoto(const std::function<bool(const rapidjson::Document&)>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            send("wait 0.05");
            auto state = send("photo");
            if (!state.IsObject()) return false;
            if (done(state)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
    int toApp_ = -1, fromApp_ = -1;
    std::string buffer_;
};

// The environment the photo tests run the app in: a home folder of their own (so saved
// pictures and settings stay in the test's folder), `path` as PATH, and a session bus that is
// the test's own or none at all.
inline std::map<std::string, std::string> photoEnv(const fs::path& home, const std::string& path,
                                                   const std::string& bus = {}) {
    return {{"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"XDG_DATA_HOME", (home / ".local/share").string()},
            {"PATH", path},
            {"DBUS_SESSION_BUS_ADDRESS",
             bus.empty() ? "unix:path=" + (home / "no-bus").string() : bus}};
}

// Writes an executable shell script.
inline void writeScript(const fs::path& p, const std::string& body) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace phototest
