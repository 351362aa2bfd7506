// kiraru-alarmd: rings the notifications the Kiraru Alarm app has posted (the spool in its data
// directory) at their time, with a desktop notification and the alarm's voice, while the app is
// closed. One per data directory; logs to standard error.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/DataDir.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/InstallPaths.h"
#include "engine/system/Version.h"
#include "service/InstanceLock.h"
#include "service/LateFiring.h"
#include "service/ServiceUnit.h"
#include "service/desktop/ServiceLoop.h"

namespace {

// Turns the command line and environment into the options of the service loop, makes sure one
// instance runs per data directory, and then hands over to the loop until it ends. The order
// matters: paths are made absolute first, then the process optionally forks into the background,
// and only then is the instance lock taken, so it belongs to the process that stays. With --detach
// a pipe links the two processes: the child sends one status byte once the lock is decided, and
// the waiting parent exits with it. Command-line mistakes end with status 2 before any of this.
constexpr int kUsage = 2;

// Exit status and lateness limit are printed from the service's own constants, so the text follows
// when they change. The limit is in seconds and divided as an integer: one that isn't a multiple
// of 60 would be shown rounded down.
void printHelp() {
    std::cout
        << "usage: kiraru-alarmd [--data-dir DIR] [--assets DIR] [--app-command PROGRAM]\n"
           "                     [--check-interval SECONDS] [--clock-offset SECONDS] [--detach]\n"
           "\n"
           "Rings Kiraru Alarm's posted notifications at their time, with a desktop\n"
           "notification and the alarm's voice, while the app is closed. One instance per\n"
           "data directory; a second one exits with status "
        << service::kExitAlreadyRunning << ". A notification found up to "
        << service::kLateLimitSeconds / 60
        << " minutes late still rings;\n"
           "one found later is shown once as missed, without sound.\n"
           "\n"
           "options:\n"
           "  --data-dir DIR        data folder, an absolute path (default $KIRARU_DATA_DIR,\n"
           "                        else $XDG_DATA_HOME/kiraru, else ~/.local/share/kiraru)\n"
           "  --assets DIR          asset tree, an absolute path (default $KIRARU_ASSETS, else\n"
           "                        share/kiraru of the install prefix, else the build tree's)\n"
           "  --app-command PROGRAM what a click on a notification starts (default kiraru)\n"
           "  --check-interval S    longest sleep between looks at the clock (default 5)\n"
           "  --detach              run in the background (in its own session, from /);\n"
           "                        return once the service runs: 0, or "
        << service::kExitAlreadyRunning
        << " when one runs already\n"
           "  --clock-offset S      shift the clock by S seconds (for tests)\n"
           "  --help                this text\n"
           "  --version             the version\n";
}

// An empty path passes, as it stands for "not given" and a default is used later. *error is
// written only when the result is false.
bool requireAbsolute(const char* what, const std::string& path, std::string* error) {
    if (path.empty() || path.front() == '/') return true;
    *error = std::string(what) + " must be an absolute path, not '" + path +
             "': the service outlives the folder it was started from";
    return false;
}

// Returns the exit status so that callers can write "return usage(...)".
int usage(const std::string& message) {
    std::cerr << "kiraru-alarmd: " << message << "\nTry 'kiraru-alarmd --help'.\n";
    return kUsage;
}

// The whole text has to be a decimal number: "", "5s" and values beyond long long give nullopt.
// Negative numbers pass, which the clock offset needs; callers with a narrower range check it
// themselves.
std::optional<long long> parseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // strtoll sets errno on overflow but doesn't clear it on success, so an old error would make a
    // good number look bad.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0') return std::nullopt;
    return v;
}

// Forks; the parent waits for the child's word on a pipe and exits with it. Returns the write
// end of that pipe in the child.
int detach() {
    int fds[2];
    // Close-on-exec keeps the pipe from leaking into programs the service may start.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("kiraru-alarmd: pipe");
        std::exit(1);
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("kiraru-alarmd: fork");
        std::exit(1);
    }
    // The parent closes its own write end first. Otherwise, if the child died without a word, the
    // read would never see end of file and the parent would hang.
    if (pid > 0) {
        ::close(fds[1]);
        unsigned char status = 1;
        ssize_t n;
        while ((n = ::read(fds[0], &status, 1)) < 0 && errno == EINTR) {
        }
        // One byte read is the child's status; end of file or an error counts as failure, 1. _Exit
        // skips exit handlers and stream flushing, which are left to the child, as it has copies
        // of both.
        std::_Exit(n == 1 ? status : 1);
    }
    ::close(fds[0]);
    ::setsid();
    // Every path is absolute: hold no folder busy.
    if (::chdir("/") != 0) std::perror("kiraru-alarmd: chdir /");
    return fds[1];
}

// A negative descriptor means there was no --detach and nobody waits, so callers needn't check. It
// closes the pipe, so it may be called only once per run.
void report(int fd, unsigned char status) {
    if (fd < 0) return;
    ssize_t n;
    while ((n = ::write(fd, &status, 1)) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dataDirOption, assetsOption;
    service::LoopOptions options;
    bool detachRequested = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool hasValue = false;
        // Splits "--name=value" at the first equals sign, so a value may contain more of them:
        // "--assets=/a=b" gives "/a=b". Afterwards a holds just the name, and both spellings share
        // the comparisons below.
        if (size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a.resize(eq);
            hasValue = true;
        }
        const bool takesValue = a == "--data-dir" || a == "--assets" || a == "--app-command" ||
                                a == "--check-interval" || a == "--clock-offset";
        // The separate form takes the next argument whatever it looks like and moves i past it, so
        // it isn't read as an option itself.
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) return usage(a + " needs a value");
            value = args[++i];
        }
        if (a == "--help" || a == "-h") {
            printHelp();
            return 0;
        } else if (a == "--version") {
            std::cout << "kiraru-alarmd " << stage::versionText() << "\n";
            return 0;
        } else if (a == "--data-dir") {
            if (value.empty()) return usage("--data-dir needs a folder");
            dataDirOption = value;
        } else if (a == "--assets") {
            if (value.empty()) return usage("--assets needs a folder");
            assetsOption = value;
        } else if (a == "--app-command") {
            options.appCommand = value;
        } else if (a == "--check-interval") {
            auto v = parseNumber(value);
            // The limits also protect the conversion below: 3600 s is 3,600,000 ms, which fits an
            // int.
            if (!v || *v < 1 || *v > 3600)
                return usage("--check-interval needs 1 to 3600 seconds, not '" + value + "'");
            options.checkIntervalMs = static_cast<int>(*v * 1000);
        } else if (a == "--clock-offset") {
            auto v = parseNumber(value);
            if (!v) return usage("--clock-offset needs seconds, not '" + value + "'");
            options.clockOffset = *v;
        } else if (a == "--detach") {
            detachRequested = true;
        } else {
            // Quotes args[i] and not a, which has lost any "=value" part by now.
            return usage("unknown argument '" + args[i] + "'");
        }
    }

    // The service outlives the command that started it and runs from "/": a folder relative
    // to the caller's would name another one, or none. Its own defaults are made absolute.
    std::string error;
    const char* envData = std::getenv("KIRARU_DATA_DIR");
    const char* envAssets = std::getenv("KIRARU_ASSETS");
    // A variable is checked only if its option is absent, since otherwise it isn't used and a bad
    // value does no harm. Unset variables become "", which passes. The chain stops at the first
    // failure, so error describes that one.
    if (!requireAbsolute("--data-dir", dataDirOption, &error) ||
        !requireAbsolute("KIRARU_DATA_DIR", dataDirOption.empty() && envData ? envData : "",
                         &error) ||
        !requireAbsolute("--assets", assetsOption, &error) ||
        !requireAbsolute("KIRARU_ASSETS", assetsOption.empty() && envAssets ? envAssets : "",
                         &error)) {
        return usage(error);
    }
    // Has to happen before detach(), which changes to "/": a relative "data" made absolute after
    // that would become "/data".
    options.dataDir = service::absoluteCanonical(stage::resolveDataDir(dataDirOption));
    // The option wins over the environment, and that over the built-in default. A variable set to
    // the empty string counts as unset.
    if (!assetsOption.empty()) {
        options.assetDir = assetsOption;
    } else if (envAssets != nullptr && *envAssets != '\0') {
        options.assetDir = envAssets;
    } else {
        options.assetDir = stage::defaultAssetDir();
    }
    options.assetDir = service::absoluteCanonical(options.assetDir);

    // With --detach only the child gets past this line; the parent waits inside detach() and exits
    // there. Messages below still reach the caller's standard error, which the child inherits.
    const int reportFd = detachRequested ? detach() : -1;
    // lock stays in scope until main returns, so it is held for as long as the service loop runs.
    service::InstanceLock::Attempt lock = service::InstanceLock::acquire(options.dataDir);
    // The same status goes to the waiting parent and to our own exit, so a caller sees it with or
    // without --detach.
    if (lock.heldElsewhere) {
        std::cerr << "kiraru-alarmd: already running for " << options.dataDir;
        if (lock.holderPid > 0) std::cerr << " (pid " << lock.holderPid << ")";
        std::cerr << "; this instance exits and leaves it alone\n";
        report(reportFd, service::kExitAlreadyRunning);
        return service::kExitAlreadyRunning;
    }
    // Neither held by another instance nor obtained: the attempt itself failed, and lock.error
    // says why.
    if (!lock.lock) {
        std::cerr << "kiraru-alarmd: " << lock.error << "\n";
        report(reportFd, 1);
        return 1;
    }
    // Gives the background process an empty standard input in place of the caller's. If /dev/null
    // can't be opened the old one is kept, as that is no reason to stop. Standard error stays,
    // since the log goes there.
    if (reportFd >= 0) {
        int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 0);
            ::close(null);
        }
        // Sent once the lock is held, which lets the parent exit with 0. What the loop returns
        // later can no longer reach it.
        report(reportFd, 0);
    }
    stage::AssetFiles::setRoot(options.assetDir);
    try {
        return service::runServiceLoop(options);
    } catch (const std::exception& e) {
        // Spool and output failures are handled where they happen; this is a last word
        // before the restart systemd gives a failed service.
        std::cerr << "kiraru-alarmd: stopped by an unexpected error: " << e.what() << "\n";
        return 1;
    }
}
