// kiraru-ctl: the saved settings and voice data of Kiraru Alarm from the
// command line, for scripts, support and end-to-end tests. JSON on stdout,
// messages on stderr; exit 0 on success, 1 on failure, 2 on a usage error.

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Args.h"
#include "Command.h"
#include "Context.h"
#include "data/VoiceManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/storage/DataDir.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/InstallPaths.h"
#include "engine/system/Version.h"

namespace {

// Parses the global options, finds the command, sets up the shared state and runs it. Options are
// read up to the first argument that does not begin with "--"; that one names the command and the
// rest are passed on to it. The clock, random generator, asset root and audio output are
// process-wide, so main sets them before command->run. printHelp and the lookup work from the same
// command table, so a command listed there shows up in the help by itself.
void printHelp(std::ostream& os) {
    os << "usage: kiraru-ctl [--data-dir DIR] [--assets DIR] [--now UNIXTIME] [--seed N] COMMAND "
          "...\n"
          "\n"
          "The saved settings and voice data of Kiraru Alarm. Prints JSON on standard output,\n"
          "errors on standard error; exit status 0 ok, 1 failure, 2 usage error.\n"
          "\n"
          "options:\n"
          "  --data-dir DIR   data folder (default $KIRARU_DATA_DIR, else $XDG_DATA_HOME/kiraru,\n"
          "                   else ~/.local/share/kiraru); the settings are DIR/settings.db\n"
          "  --assets DIR     asset tree (default $KIRARU_ASSETS, else share/kiraru of the\n"
          "                   install prefix, else the build tree's)\n"
          "  --now UNIXTIME   fix the clock at this time for the run\n"
          "  --seed N         seed the random generator (default: the current time)\n"
          "  --help           this text\n"
          "  --version        the version\n"
          "\n"
          "commands:\n";
    for (const ctl::Command& c : ctl::commands()) {
        std::string head = "  " + std::string(c.name);
        if (!c.usage.empty()) head += " " + std::string(c.usage);
        os << head << "\n";
        std::string_view summary = c.summary;
        // Prints the summary line by line so that each gets the same indent. For "a\nb" the first
        // round prints "a" and keeps "b"; the second finds no newline, prints the rest and leaves
        // the view empty, which ends the loop.
        while (!summary.empty()) {
            size_t nl = summary.find('\n');
            os << "      " << summary.substr(0, nl) << "\n";
            summary = nl == std::string_view::npos ? std::string_view() : summary.substr(nl + 1);
        }
    }
}

int usage(const std::string& message) {
    std::cerr << "kiraru-ctl: " << message << "\nTry 'kiraru-ctl --help'.\n";
    return ctl::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dataDirOption, assetsOption;
    std::optional<int64_t> now, seed;

    size_t i = 0;
    // On leaving, i is the index of the command, or args.size() when there is none. For "--seed 5
    // voices" the value moves i to 1, the loop step to 2, and "voices" breaks out there.
    for (; i < args.size(); ++i) {
        // A copy, since the "=value" part is cut off it below while args stays whole.
        std::string a = args[i];
        if (a == "--help" || a == "-h") {
            printHelp(std::cout);
            return ctl::kOk;
        }
        if (a == "--version") {
            std::cout << "kiraru-ctl " << stage::versionText() << "\n";
            return ctl::kOk;
        }
        if (a.size() < 2 || a.compare(0, 2, "--") != 0) break;  // the command
        std::string value;
        // Splits at the first "=", so a value may contain more of them: "--data-dir=/x=y" gives
        // "/x=y". After the cut, both spellings are compared by the same names below.
        if (size_t eq = a.find('='); eq != std::string::npos) {
            value = a.substr(eq + 1);
            a.resize(eq);
        } else if (a == "--data-dir" || a == "--assets" || a == "--now" || a == "--seed") {
            // Without this test the ++i below would read past the end when the option is the last
            // argument.
            if (i + 1 >= args.size()) return usage(a + " needs a value");
            value = args[++i];
        }
        if (a == "--data-dir") {
            // Refused here because an empty dataDirOption stands for "not given" later on; the
            // same goes for assetsOption.
            if (value.empty()) return usage("--data-dir needs a folder");
            dataDirOption = value;
        } else if (a == "--assets") {
            if (value.empty()) return usage("--assets needs a folder");
            assetsOption = value;
        } else if (a == "--now") {
            now = ctl::parseInt64(value);
            if (!now) return usage("--now needs a Unix time in seconds, not '" + value + "'");
        } else if (a == "--seed") {
            seed = ctl::parseInt64(value);
            if (!seed) return usage("--seed needs an integer, not '" + value + "'");
        } else {
            return usage("unknown option " + a);
        }
    }
    if (i >= args.size()) return usage("no command given");
    const ctl::Command* command = ctl::findCommand(args[i]);
    if (command == nullptr) return usage("unknown command '" + args[i] + "'");
    // Starts one past the command name, so the command sees its own arguments alone.
    std::vector<std::string> commandArgs(args.begin() + static_cast<long>(i) + 1, args.end());
    // "--help" anywhere after the command (alarm set --help) asks for its usage; a value that
    // reads "--help" is given as --name=--help.
    if (std::find(commandArgs.begin(), commandArgs.end(), "--help") != commandArgs.end()) {
        std::cout << "usage: kiraru-ctl " << command->name << ' ' << command->usage << "\n      "
                  << command->summary << "\n";
        return ctl::kOk;
    }

    stage::Clock& clock = stage::Clock::shared();
    // Has to come before the seeding: with --now 1000 and no --seed the generator is seeded with
    // 1000, which makes the run repeatable.
    if (now) clock.fix(*now);
    stage::Random& random = stage::Random::shared();
    random.seed(seed ? *seed : clock.now());

    ctl::Context ctx(clock, random, std::cout, std::cerr);
    ctx.dataDir = stage::resolveDataDir(dataDirOption);
    // First match wins: the option, then a non-empty KIRARU_ASSETS, then the default tree.
    if (!assetsOption.empty()) {
        ctx.assetDir = assetsOption;
    } else if (const char* env = std::getenv("KIRARU_ASSETS"); env != nullptr && *env != '\0') {
        ctx.assetDir = env;
    } else {
        ctx.assetDir = stage::defaultAssetDir();
    }
    stage::AssetFiles::setRoot(ctx.assetDir);
    // Hands out the address of a member of ctx. As a local of main, ctx lives until the command
    // has returned.
    stage::AudioOutput::setCurrent(&ctx.audio);
    // Filled in before the run so that the context knows which command it is serving.
    ctx.commandName = std::string(command->name);
    ctx.commandUsage = std::string(command->usage);
    try {
        return command->run(ctx, commandArgs);
    } catch (const std::exception& e) {
        // Every expected failure is handled where it happens; this keeps an unforeseen one
        // from ending the tool without a word.
        return ctx.failure(std::string(command->name) + " failed: " + e.what());
    }
}
