/*
 * Runs child programs for tests, waits on conditions by polling, and reads back the text those
 * programs leave in files. A Process owns one child from spawn until its exit is collected, and
 * its timed wait goes through the same polling helper the tests use. Notification records take the
 * path from file text through line and field splitting to hex decoding, ending as values a test
 * can compare. Nothing here blocks on a pipe, because output goes to files that can be read while
 * the child runs.
 */
#pragma once
// Processes for the end-to-end tests: started with posix_spawn and an environment of their
// own, output to files, always stopped by the test (never left behind on a failure).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace e2e {

inline double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Polls `done` every 20 ms for up to `seconds`.
inline bool waitUntil(const std::function<bool()>& done, double seconds) {
    // The steady clock keeps the timeout right even if the system time is changed meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A last check counts a condition that came true during the final sleep, and gives a zero
    // timeout one try.
    return done();
}

// A file that doesn't exist yet reads as an empty string, so pollers may call this before the
// child has created it.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class Process {
  public:
    Process() = default;
    // Two copies would hold the same pid, and both would kill and reap it.
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { kill(SIGKILL); }

    // Environment: this process's, with `env` set on top (an empty value removes the name).
    bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& stdoutFile, const std::string& stderrFile) {
        std::map<std::string, std::string> all;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string kv = *e;
            size_t eq = kv.find('=');
            // Split at the first '=' only, since a value may contain more: "A=b=c" gives "A" and
            // "b=c".
            if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        for (const auto& [k, v] : env) {
            if (v.empty()) {
                all.erase(k);
            } else {
                all[k] = v;
            }
        }
        std::vector<std::string> envStrings;
        for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
        std::vector<char*> envp, args;
        // These pointers reach into envStrings and argvCopy, so both must be fully built first and
        // stay alive until the spawn returns.
        for (auto& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argvCopy = argv;
        for (auto& s : argvCopy) args.push_back(s.data());
        args.push_back(nullptr);

        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        // Appending lets both streams share one log, and keeps earlier text when another process
        // is started on the same file.
        posix_spawn_file_actions_addopen(&fa, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_addopen(&fa, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        int rc = posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        // After a failed spawn the pid is unspecified; -1 makes the other methods treat this as no
        // child.
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }

    pid_t pid() const { return pid_; }
    // The call that first sees the child ended also reaps it, stores its status and clears the
    // pid, so no later signal can hit a reused pid.
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Death by signal is reported as shells do: SIGKILL, 9, gives 137.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
            return false;
        }
        return r == 0;
    }
    // Exit status once ended within `seconds`, else nullopt.
    std::optional<int> wait(double seconds) {
        if (!waitUntil([&] { return !running(); }, seconds)) return std::nullopt;
        return exitStatus_;
    }
    void signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }
    // Blocks until the child has ended, so it needs a signal that ends it; use signal() to send
    // one without waiting.
    void kill(int sig) {
        if (pid_ <= 0) return;
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    std::optional<int> exitStatus() const { return exitStatus_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
};

// One Notify call as the recording server saw it.
struct Shown {
    double time = 0;
    // Stays -1 when the record has no urgency field.
    int urgency = -1;
    std::string app, icon, summary, body, actions, hints;
};

inline std::string unhex(const std::string& hex) {
    std::string out;
    // Two digits make one byte, so "4b69" becomes "Ki"; an odd last digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline std::vector<Shown> readShown(const std::string& recordFile) {
    std::vector<Shown> out;
    std::istringstream lines(readFile(recordFile));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kv;
        Shown s;
        // Fields are split at whitespace, which works because the texts are hex and can't contain
        // any. Unknown keys are ignored.
        while (fields >> kv) {
            size_t eq = kv.find('=');
            std::string k = kv.substr(0, eq), v = kv.substr(eq + 1);
            if (k == "time") s.time = std::stod(v);
            if (k == "urgency") s.urgency = std::stoi(v);
            if (k == "app") s.app = unhex(v);
            if (k == "icon") s.icon = unhex(v);
            if (k == "summary") s.summary = unhex(v);
            if (k == "body") s.body = unhex(v);
            if (k == "actions") s.actions = unhex(v);
            if (k == "hints") s.hints = unhex(v);
        }
        out.push_back(s);
    }
    return out;
}

// The body as a markup-reading server renders it: entities decoded; nullopt when the body
// holds an element (a tag), i.e. when it would not show as the plain text it was.
inline std::optional<std::string> renderedMarkup(const std::string& body) {
    if (body.find('<') != std::string::npos) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '&') {
            out += body[i];
            continue;
        }
        size_t semi = body.find(';', i);
        if (semi == std::string::npos) return std::nullopt;
        const std::string name = body.substr(i + 1, semi - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "apos")
            out += '\'';
        else if (name == "quot")
            out += '"';
        else
            return std::nullopt;
        // Continues after the semicolon, so decoding happens once: "&amp;lt;" yields "&lt;", not
        // "<", and a doubly escaped body doesn't match its original.
        i = semi;
    }
    return out;
}

}  // namespace e2e
