// kiraru — the desktop app.
//
//   kiraru [--data-dir DIR] [--assets DIR]
//       opens the window (640 x 960, resizable)
//   kiraru --headless --script FILE|- [--data-dir DIR] [--assets DIR]
//       runs headless on a fake clock, driven by the script's commands,
//       one JSON answer per command on standard output
//
// Until the app's screens exist both run the engine's test scene.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/bridge/HostActivity.h"
#include "engine/core/DesktopLoop.h"
#include "engine/core/Director.h"
#include "engine/driver/DemoScene.h"
#include "engine/driver/ScenarioDriver.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/gl/WindowContext.h"
#include "engine/mixer/MixerAudio.h"
#include "engine/storage/DataDir.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/Clock.h"
#include "engine/system/InstallPaths.h"
#include "engine/system/Log.h"
#include "engine/system/Version.h"
#include "host/DesktopHost.h"
#include "service/FirstStart.h"
#include "service/ServiceLauncher.h"

namespace {

struct Options {
    bool headless = false;
    std::string script;
    std::string dataDir;
    std::string assets = stage::defaultAssetDir();
};

int usage(const char* why) {
    if (why) std::fprintf(stderr, "kiraru: %s\n", why);
    std::fprintf(why ? stderr : stdout,
                 "usage: kiraru [--data-dir DIR] [--assets DIR]\n"
                 "       kiraru --headless --script FILE|- [--data-dir DIR] [--assets DIR]\n"
                 "       kiraru --help | --version\n"
                 "\n"
                 "Kiraru Alarm, the character alarm clock: opens its window, or runs headless\n"
                 "driven by a scenario script (one JSON answer per command on standard output).\n"
                 "\n"
                 "options:\n"
                 "  --data-dir DIR   data folder (default $KIRARU_DATA_DIR, else\n"
                 "                   $XDG_DATA_HOME/kiraru, else ~/.local/share/kiraru)\n"
                 "  --assets DIR     asset tree (default $KIRARU_ASSETS, else the installed or\n"
                 "                   built one)\n"
                 "  --headless       no window: a headless GL context on a fake clock\n"
                 "  --script FILE|-  the scenario commands, from a file or standard input\n");
    return 2;
}

// Start-up shared by both modes: files, saved settings, design resolution,
// first scene.
void startEngine(stage::Director& director, const Options& opt, const std::string& dataDir) {
    stage::AssetFiles::setRoot(opt.assets);
    director.getFileUtils().setSearchPaths({opt.assets});
    director.getFileUtils().setWritablePath(dataDir);
    director.setDesignResolutionSize(640, 1136, stage::ResolutionPolicy::ShowAll);
    director.runWithScene(stage::driver::createDemoScene());
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (const char* env = std::getenv("KIRARU_ASSETS"); env && *env) opt.assets = env;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--headless") {
            opt.headless = true;
        } else if (a == "--script") {
            const char* v = next();
            if (!v) return usage("--script needs a file or -");
            opt.script = v;
        } else if (a == "--data-dir") {
            const char* v = next();
            if (!v) return usage("--data-dir needs a folder");
            opt.dataDir = v;
        } else if (a == "--assets") {
            const char* v = next();
            if (!v) return usage("--assets needs a folder");
            opt.assets = v;
        } else if (a == "--help" || a == "-h") {
            usage(nullptr);
            return 0;
        } else if (a == "--version") {
            std::printf("kiraru %s\n", stage::versionText());
            return 0;
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    if (opt.headless && opt.script.empty()) return usage("--headless needs --script");
    if (!opt.headless && !opt.script.empty()) return usage("--script needs --headless");

    const std::string dataDir = stage::resolveDataDir(opt.dataDir);
    stage::makeDirectories(dataDir);
    auto settings = stage::SettingsStore::open(stage::settingsPath(dataDir));
    stage::SettingsStore::setCurrent(settings.get());
    // Real sound through SDL_mixer (headless: SDL's dummy driver, files still decoded); every
    // play and stop is also logged for the scenario driver's `sounds`.
    stage::MixerAudio audio(stage::MixerOptions{.headless = opt.headless});
    stage::AudioEventLog audioEvents;
    audio.setEventListener(audioEvents.listener());
    stage::AudioOutput::setCurrent(&audio);
    // Notifications go to the spool in the data folder; the alarm service rings them.
    host::DesktopHost desktopHost(dataDir, stage::Clock::shared());
    setHostActivity(&desktopHost);

    int status = 0;
    if (opt.headless) {
        std::ifstream file;
        std::istream* in = &std::cin;
        if (opt.script != "-") {
            file.open(opt.script);
            if (!file) {
                std::fprintf(stderr, "kiraru: cannot read %s\n", opt.script.c_str());
                return 1;
            }
            in = &file;
        }
        std::string error;
        auto surface = stage::gl::HeadlessContext::create(640, 960, &error);
        if (!surface) {
            std::fprintf(stderr, "kiraru: no headless GL: %s\n", error.c_str());
            return 1;
        }
        {
            stage::Director director(*surface);
            stage::driver::ScenarioDriver driver(*surface, director, stage::Clock::shared(),
                                                 settings.get(), nullptr);
            driver.setSoundsSource(
                [&audioEvents] { return stage::audioEventsJson(audioEvents.takeAll()); });
            startEngine(director, opt, dataDir);
            status = driver.run(*in, std::cout);
        }
    } else {
        std::string error;
        auto window = stage::gl::WindowContext::create("Kiraru Alarm", 640, 960, &error);
        if (!window) {
            std::fprintf(stderr, "kiraru: cannot open the window: %s\n", error.c_str());
            return 1;
        }
        // The alarms this app posts must ring after its window is closed: make sure the
        // service that rings the spool is up. Scripted headless runs leave it alone.
        // Outside a package nothing starts it after a restart: the first start sees to that.
        const service::FirstStartResult first = service::installServiceOnFirstStart(
            {service::findAlarmdBinary(), dataDir, opt.assets, ""});
        if (first.status == service::FirstStartResult::Installed) {
            std::fprintf(stderr,
                         "kiraru: installed %s: alarms now ring after a restart, also "
                         "before the app is opened\n",
                         first.file.c_str());
        } else if (first.status == service::FirstStartResult::Failed) {
            std::fprintf(stderr,
                         "kiraru: could not make the alarm service start with the "
                         "session: %s\n",
                         first.message.c_str());
        }
        service::ensureAlarmServiceRunning({.dataDir = dataDir, .assetDir = opt.assets});
        {
            stage::Director director(*window);
            director.setContentScaleFactor(2.0f);
            startEngine(director, opt, dataDir);
            stage::runDesktopLoop(director, *window);
        }
    }
    setHostActivity(nullptr);
    stage::AudioOutput::setCurrent(nullptr);
    stage::SettingsStore::setCurrent(nullptr);
    return status;
}
