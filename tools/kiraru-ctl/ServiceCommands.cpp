// service install | uninstall | status | start: the alarm service kiraru-alarmd.

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Args.h"
#include "Context.h"
#include "Json.h"
#include "service/InstanceLock.h"
#include "service/ServiceLauncher.h"
#include "service/ServiceStatus.h"
#include "service/ServiceUnit.h"

namespace ctl {
namespace {

// Installs, removes, reports on and starts the alarm service, with the outcome printed as JSON.
// runService parses the arguments and picks the sub-command function, which calls the service
// library and turns its result into JSON fields, by way of methodName and launchName for the enum
// values. The running service is found through the instance lock of the data directory, so
// uninstall stops the one that belongs to the current data folder and no other. Install, uninstall
// and start take the systemctl program from KIRARU_SYSTEMCTL when it is set and not empty.
std::string systemctlProgram() {
    const char* env = std::getenv("KIRARU_SYSTEMCTL");
    return env != nullptr && *env != '\0' ? std::string(env) : std::string("systemctl");
}

const char* methodName(service::InstallMethod m) {
    return m == service::InstallMethod::Systemd ? "systemd" : "autostart";
}

std::string absolute(const std::string& path) {
    return service::absoluteCanonical(path);
}

// The executable for a bare name, looked up in PATH as the shell would; empty when not found.
std::string resolveExecutable(const std::string& name) {
    // A name with a slash is already a path: it is checked as it stands and PATH is not consulted.
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? absolute(name) : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The bound is <= so that the last entry, which no colon follows, is handled like the others.
    // For "/a:/b" (size 5) the entries start at 0 and 3; after the second, start becomes 6 and the
    // loop ends.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        // An empty entry (end == start) is skipped; its candidate would be "/" + name, a file in
        // the root directory.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return absolute(candidate);
        start = end + 1;
    }
    return {};
}

// The running service of this data directory, when it is one (its name checked, so that a pid
// reused by another program is never signalled).
bool stopRunning(const std::string& dataDir) {
    auto pid = service::InstanceLock::holder(dataDir);
    // kill() with 0 or a negative pid signals a whole process group, so such a value must not get
    // past here.
    if (!pid || *pid <= 0) return false;
    std::ifstream comm("/proc/" + std::to_string(*pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    // The kernel cuts comm to 15 characters; this name has 13 and so compares whole. If the
    // process has gone, the file does not open, name stays empty and nothing is signalled.
    if (name != "kiraru-alarmd") return false;
    if (::kill(*pid, SIGTERM) != 0) return false;
    // SIGTERM only asks, so wait for the lock to be released: 50 rounds of 20 ms, about one second
    // at most. A service still holding it after that counts as not stopped.
    for (int i = 0; i < 50 && service::InstanceLock::holder(dataDir); ++i) ::usleep(20000);
    return !service::InstanceLock::holder(dataDir);
}

const char* launchName(service::LaunchResult r) {
    switch (r) {
        case service::LaunchResult::AlreadyRunning:
            return "already_running";
        case service::LaunchResult::StartedBySystemd:
            return "started_by_systemd";
        case service::LaunchResult::Started:
            return "started";
        case service::LaunchResult::Failed:
            return "failed";
    }
    // Reached for a value outside the enumerators, which the switch lets through.
    return "failed";
}

int install(Context& ctx, const ParsedArgs& args) {
    if (args.hasFlag("systemd") && args.hasFlag("autostart"))
        return ctx.usageError("choose one of --systemd and --autostart");
    // The session decides only when neither flag is given; an explicit flag overrides it below.
    service::InstallMethod method = service::hasSystemdUserSession()
                                        ? service::InstallMethod::Systemd
                                        : service::InstallMethod::Autostart;
    if (args.hasFlag("systemd")) method = service::InstallMethod::Systemd;
    if (args.hasFlag("autostart")) method = service::InstallMethod::Autostart;

    const std::string binary =
        resolveExecutable(args.option("binary").value_or(service::findAlarmdBinary()));
    if (binary.empty()) return ctx.failure("cannot find kiraru-alarmd; give it with --binary PATH");
    // The paths are made absolute because the service may be started from another working
    // directory. The members go in as binary, data, assets, app command; LaunchOptions below has
    // the binary third, and since they are all strings a swap would still compile.
    service::ServiceCommand command{binary, absolute(ctx.dataDir), absolute(ctx.assetDir),
                                    args.option("app-command").value_or("")};
    const std::string systemctl = systemctlProgram();
    service::InstallResult r = service::install(command, method, systemctl);
    if (!r.ok) return ctx.failure(r.message);

    // With systemd no launch is made here and this initial value is what gets reported. With
    // autostart the launch result replaces it; it shows in the "start" field and leaves the exit
    // status alone.
    service::LaunchResult launch = service::LaunchResult::StartedBySystemd;
    if (method == service::InstallMethod::Autostart) {
        // The entry takes effect at the next login; start the service for this session now.
        launch = service::ensureAlarmServiceRunning(
            {command.dataDir, command.assetDir, binary, command.appCommand, systemctl});
    }
    JsonWriter json;
    json.beginObject()
        .field("installed", methodName(method))
        .field("file", r.file)
        .field("exec", binary)
        .field("start", launchName(launch))
        .endObject();
    return ctx.print(json);
}

int uninstall(Context& ctx) {
    service::InstallResult r = service::uninstall(systemctlProgram());
    if (!r.ok) return ctx.failure(r.message);
    // Comes after the removal has succeeded: when uninstall fails, the running service is left as
    // it was.
    const bool stopped = stopRunning(ctx.dataDir);
    JsonWriter json;
    json.beginObject().key("removed");
    // "removed" is present either way: the path of the file, or null when the result names none.
    if (r.file.empty()) {
        json.null();
    } else {
        json.value(r.file);
    }
    json.field("stopped", stopped).endObject();
    return ctx.print(json);
}

int status(Context& ctx) {
    service::ServiceStatus s = service::queryStatus(ctx.dataDir, ctx.clock.now());
    JsonWriter json;
    json.beginObject().field("running", s.running).key("pid");
    // The pid is printed only for a running service with a positive pid, so a script never reads 0
    // as a process.
    if (s.running && s.pid > 0) {
        json.value(static_cast<int64_t>(s.pid));
    } else {
        json.null();
    }
    json.key("installed");
    if (s.installed) {
        json.value(methodName(*s.installed));
    } else {
        json.null();
    }
    json.field("pending", s.pending).key("next_fire_at");
    // Both "next_" keys are written in either branch, as null when no alarm is due. "spool_error"
    // differs: it appears only when there is an error.
    if (s.next) {
        json.value(s.next->fireAt).field("next_message", s.next->message);
    } else {
        json.null().key("next_message").null();
    }
    if (!s.spoolError.empty()) json.field("spool_error", s.spoolError);
    json.endObject();
    return ctx.print(json);
}

int start(Context& ctx, const ParsedArgs& args) {
    service::LaunchOptions options{absolute(ctx.dataDir), absolute(ctx.assetDir),
                                   args.option("binary").value_or(""),
                                   args.option("app-command").value_or(""), systemctlProgram()};
    service::LaunchResult r = service::ensureAlarmServiceRunning(options);
    JsonWriter json;
    json.beginObject().field("start", launchName(r)).endObject();
    ctx.print(json);
    // The exit status follows the launch, not the printing; an already running service counts as
    // success.
    return r == service::LaunchResult::Failed ? kFailure : kOk;
}

}  // namespace

int runService(Context& ctx, const std::vector<std::string>& args) {
    std::string error;
    auto parsed = parseArgs(args, {"binary", "app-command"}, {"systemd", "autostart"}, &error);
    if (!parsed) return ctx.usageError(error);
    // Options are not positional, so "install --systemd" still counts as one. The option set is
    // the same for the four sub-commands.
    if (parsed->positional.size() != 1) return ctx.usageError("service takes one sub-command");
    const std::string& sub = parsed->positional[0];
    if (sub == "install") return install(ctx, *parsed);
    if (sub == "uninstall") return uninstall(ctx);
    if (sub == "status") return status(ctx);
    if (sub == "start") return start(ctx, *parsed);
    return ctx.usageError("unknown service sub-command '" + sub + "'");
}

}  // namespace ctl
