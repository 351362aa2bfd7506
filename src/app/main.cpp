// kiraru — the desktop app.
//
//   kiraru [--data-dir DIR] [--assets DIR] [--seed N]
//       opens the window (640 x 960, resizable) on the splash screen
//   kiraru --headless --script FILE|- [--data-dir DIR] [--assets DIR] [--seed N]
//       runs headless on a fake clock, driven by the script's commands,
//       one JSON answer per command on standard output
//
// --seed pins the random generator (default: the current time); --first-screen NAME starts
// at another screen than the splash (for tests and development).

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/ScreenTable.h"
#include "app/analytics/Analytics.h"
#include "app/bridge/HostActivity.h"
#include "character/CharaDebug.h"
#include "character/CharaManager.h"
#include "engine/core/DesktopLoop.h"
#include "engine/core/Director.h"
#include "engine/driver/Json.h"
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
#include "engine/system/Random.h"
#include "engine/system/Version.h"
#include "host/DesktopHost.h"
#include "host/ScreenLog.h"
#include "host/pictures/DesktopPictures.h"
#include "scenes/common/Navigation.h"
#include "scenes/photo/PhotoDebug.h"
#include "service/FirstStart.h"
#include "service/ServiceLauncher.h"

namespace {

struct Options {
    bool headless = false;
    std::string script;
    std::string dataDir;
    std::string assets = stage::defaultAssetDir();
    std::optional<int64_t> seed;
    std::optional<int64_t> clock;  // headless: the fake clock's start
    kiraru::scenes::ScreenId firstScreen = kiraru::scenes::ScreenId::Splash;
};

struct ScreenName {
    const char* name;
    kiraru::scenes::ScreenId id;
};
constexpr ScreenName kScreenNames[] = {
    {"splash", kiraru::scenes::ScreenId::Splash},
    {"home", kiraru::scenes::ScreenId::Home},
    {"photo", kiraru::scenes::ScreenId::Photo},
    {"costume", kiraru::scenes::ScreenId::Costume},
    {"alarm", kiraru::scenes::ScreenId::AlarmOverview},
    {"alarm-editor", kiraru::scenes::ScreenId::AlarmEditor},
    {"credits", kiraru::scenes::ScreenId::Credits},
    {"voice", kiraru::scenes::ScreenId::Voice},
};

int usage(const char* why) {
    if (why) std::fprintf(stderr, "kiraru: %s\n", why);
    std::fprintf(why ? stderr : stdout,
                 "usage: kiraru [--data-dir DIR] [--assets DIR] [--seed N] [--first-screen NAME]\n"
                 "       kiraru --headless --script FILE|- [same options]\n"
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
                 "  --script FILE|-  the scenario commands, from a file or standard input\n"
                 "  --seed N         pin the random generator (default: the current time)\n"
                 "  --clock UNIXTIME with --headless: start the fake clock there (default: now)\n"
                 "  --first-screen NAME  start at splash (default), home, photo, costume, alarm,\n"
                 "                   alarm-editor, credits or voice (tests, development)\n");
    return 2;
}

// Start-up shared by both modes, once the director exists: files and design resolution; then
// the character (startCharacter) and the first scene, without a transition (runFirstScreen).
void startEngine(stage::Director& director, const Options& opt, const std::string& dataDir) {
    stage::AssetFiles::setRoot(opt.assets);
    director.getFileUtils().setSearchPaths({opt.assets});
    director.getFileUtils().setWritablePath(dataDir);
    // The whole 640 x 1136 design area stays visible in any window, aspect kept, letterboxed.
    director.setDesignResolutionSize(640, 1136, stage::ResolutionPolicy::ShowAll);
}

void runFirstScreen(stage::Director& director, const Options& opt) {
    director.runWithScene(kiraru::scenes::createScreen(opt.firstScreen));
}

// The driver commands of the app's own: `screen` (the last screen-view report, and whether a
// cross-fade is still running).
void addAppCommands(stage::driver::ScenarioDriver& driver) {
    driver.addCommand("screen", [](const std::vector<std::string>&, const std::string&) {
        stage::driver::JsonOut j;
        j.beginObject().field("ok", true).field("screen", lastScreenView());
        j.field("in_transition", stage::Director::getInstance()->isInTransition()).endObject();
        return j.str();
    });
}

// The character: created once the settings, the audio and the engine exist, built again after
// a GL context loss, released before the engine goes.
stage::EventListenerCustom* startCharacter(stage::Director& director) {
    CharaManager::getInstance();
    return director.getEventDispatcher().addCustomEventListener(
        stage::Director::kEventRendererRecreated,
        [](stage::EventCustom*) { CharaManager::getInstance()->reinit(); }, -1);
}

void stopCharacter(stage::Director& director, stage::EventListenerCustom* listener) {
    director.getEventDispatcher().removeEventListener(listener);
    CharaManager::releaseInstance();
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
        } else if (a == "--seed") {
            const char* v = next();
            char* end = nullptr;
            const long long seed = v ? std::strtoll(v, &end, 10) : 0;
            if (!v || *end || end == v) return usage("--seed needs an integer");
            opt.seed = seed;
        } else if (a == "--clock") {
            const char* v = next();
            char* end = nullptr;
            const long long t = v ? std::strtoll(v, &end, 10) : -1;
            if (!v || *end || end == v || t < 0) return usage("--clock needs a Unix time");
            opt.clock = t;
        } else if (a == "--first-screen") {
            const char* v = next();
            const ScreenName* found = nullptr;
            for (const auto& n : kScreenNames) {
                if (v && std::strcmp(v, n.name) == 0) found = &n;
            }
            if (!found) return usage("--first-screen needs a screen name");
            opt.firstScreen = found->id;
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
    if (!opt.headless && opt.clock) return usage("--clock needs --headless");
    // Pinned before anything reads the time, so the first screen is built at that moment too.
    if (opt.clock) stage::Clock::shared().fix(*opt.clock);
    if (!opt.headless && !opt.script.empty()) return usage("--script needs --headless");

    const std::string dataDir = stage::resolveDataDir(opt.dataDir);
    const char* envDataDir = std::getenv("KIRARU_DATA_DIR");
    const bool dataDirMoved = !opt.dataDir.empty() || (envDataDir && *envDataDir);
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
    // Pictures: the desktop's file chooser, the Pictures folder and the share pages.
    host::DesktopPictures pictures(stage::Clock::shared());
    desktopHost.setPictureServices(&pictures);
    setHostActivity(&desktopHost);
    // Analytics: a local log of the screens shown; nothing leaves the machine.
    host::ScreenLog screenLog(host::ScreenLog::defaultPath(dataDir, dataDirMoved),
                              stage::Clock::shared());
    setAnalyticsClient(&screenLog);
    screenLog.startSession();
    // One 48-bit generator for every draw of the app, seeded with the time unless pinned.
    stage::Random::shared().seed(opt.seed ? *opt.seed : stage::Clock::shared().now());
    kiraru::app::registerScreens();
    if (!kiraru::scenes::hasScreen(opt.firstScreen)) {
        std::fprintf(stderr, "kiraru: that screen is not built into this version\n");
        return 1;
    }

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
            addAppCommands(driver);
            driver.addCommand("chara", [](auto&, auto&) { return charaStateJson(); });
            driver.addCommand("photo", [](auto&, auto&) { return photoStateJson(); });
            startEngine(director, opt, dataDir);
            auto* chara = startCharacter(director);
            runFirstScreen(director, opt);
            status = driver.run(*in, std::cout);
            stopCharacter(director, chara);
        }
    } else {
        std::string error;
        // RGBA 8 bits each, depth 24, stencil 8 (the character's clipping masks need it).
        const stage::gl::ContextAttrs attrs{
            .red = 8, .green = 8, .blue = 8, .alpha = 8, .depth = 24, .stencil = 8};
        auto window = stage::gl::WindowContext::create("Kiraru Alarm", 640, 960, &error, attrs);
        if (!window) {
            std::fprintf(stderr, "kiraru: cannot open the window: %s\n", error.c_str());
            return 1;
        }
        // The alarms this app posts must ring after its window is closed: make sure the
        // service that rings the spool is up. Scripted headless runs leave it alone.
        // Outside a package nothing starts it after a restart: the first start sees to that.
        const service::FirstStartResult first = service::installServiceOnFirstStart(
            {service::findAlarmdBinary(), service::absoluteCanonical(dataDir),
             service::absoluteCanonical(opt.assets), ""});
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
            auto* chara = startCharacter(director);
            runFirstScreen(director, opt);
            stage::runDesktopLoop(director, *window);
            stopCharacter(director, chara);
        }
    }
    setAnalyticsClient(nullptr);
    setHostActivity(nullptr);
    desktopHost.setPictureServices(nullptr);
    stage::AudioOutput::setCurrent(nullptr);
    stage::SettingsStore::setCurrent(nullptr);
    return status;
}
