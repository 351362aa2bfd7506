// stage-demo — every widget of the 2D engine on one screen.
//
//   stage-demo [--assets DIR]                       in a window
//   stage-demo --headless --shot FILE.png [--frames N]
//                                                   N frames (default 30) headless, then a capture
//   stage-demo --headless --script FILE|-           driven by scenario commands (as kiraru's)
//
// The demo's pictures and tones are written at start into a temporary folder; fonts come from
// the asset tree's font table (--assets, default the build's).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "DemoAssets.h"
#include "DemoLayout.h"
#include "DemoScene.h"
#include "engine/core/DesktopLoop.h"
#include "engine/core/Director.h"
#include "engine/driver/ScenarioDriver.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/gl/WindowContext.h"
#include "engine/mixer/MixerAudio.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/Clock.h"
#include "engine/system/InstallPaths.h"
#include "engine/ui/TextService.h"

namespace {

namespace fs = std::filesystem;

// Returns 2 so that a bad command line can be reported and left in one statement. A null why
// prints the synopsis alone; --help uses that form and ignores the result, exiting with 0.
int usage(const char* why) {
    if (why) std::fprintf(stderr, "stage-demo: %s\n", why);
    std::fprintf(stderr,
                 "usage: stage-demo [--assets DIR]\n"
                 "       stage-demo --headless --shot FILE.png [--frames N] [--assets DIR]\n"
                 "       stage-demo --headless --script FILE|- [--assets DIR]\n");
    return 2;
}

// Removes the demo's asset folder on every way out of main.
struct TempFolder {
    fs::path path;
    ~TempFolder() {
        // The error_code overload reports failure through ec instead of throwing. An exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The order matters: the scene is built while the last call's argument is evaluated, so the search
// path and design size must already be set by then.
void start(stage::Director& director, const std::string& demoAssets) {
    director.getFileUtils().setSearchPaths({demoAssets});
    director.getFileUtils().setWritablePath(demoAssets);
    director.setDesignResolutionSize(stage_demo::kWidth, stage_demo::kHeight);
    director.runWithScene(stage_demo::createWidgetDemoScene());
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    std::string shot, script, assets = stage::defaultAssetDir();
    int frames = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument and moves i past it, or returns null without moving when
        // there is none. In the chain below, a null makes the option's condition false, so a
        // trailing "--shot" ends in the final else as incomplete.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--headless") {
            headless = true;
        } else if (a == "--shot" && (v = next())) {
            shot = v;
        } else if (a == "--script" && (v = next())) {
            script = v;
        } else if (a == "--assets" && (v = next())) {
            assets = v;
        } else if (a == "--frames" && (v = next())) {
            // Text that isn't a number gives 0, which the range check then rejects.
            frames = std::atoi(v);
            if (frames < 1 || frames > 100000) return usage("--frames wants 1..100000");
        } else if (a == "--help" || a == "-h") {
            usage(nullptr);
            return 0;
        } else {
            return usage(("unknown or incomplete argument " + a).c_str());
        }
    }
    if (!headless && !(shot.empty() && script.empty())) {
        return usage("--shot and --script need --headless");
    }
    // The two are equal when both are empty or both are given, so exactly one must be present. An
    // option given an empty value counts as absent.
    if (headless && shot.empty() == script.empty()) {
        return usage("--headless needs one of --shot or --script");
    }

    // The process id keeps runs at the same time in separate folders. Being declared before the
    // audio and the directors, the folder is destroyed after them. It also exists before the
    // assets are written, so a failed write is cleaned up too.
    TempFolder folder{fs::temp_directory_path() / ("stage-demo-" + std::to_string(getpid()))};
    if (!stage_demo::writeDemoAssets(folder.path.string())) {
        std::fprintf(stderr, "stage-demo: cannot write %s\n", folder.path.c_str());
        return 1;
    }
    stage::AssetFiles::setRoot(folder.path.string());
    stage::TextService::setRenderer(std::make_unique<stage::TextRenderer>(
        stage::FontResolver(assets, stage::FontTable::load(assets + "/fonts/fonts.tsv"))));

    stage::MixerAudio audio(stage::MixerOptions{.headless = headless});
    stage::AudioEventLog events;
    audio.setEventListener(events.listener());
    // Registers a plain pointer to a local, which is why it is reset before main returns.
    stage::AudioOutput::setCurrent(&audio);

    // From here on failures set status instead of returning, so the resets at the end of main
    // still run.
    int status = 0;
    std::string error;
    if (headless) {
        auto surface = stage::gl::HeadlessContext::create(
            static_cast<int>(stage_demo::kWidth), static_cast<int>(stage_demo::kHeight), &error);
        if (!surface) {
            std::fprintf(stderr, "stage-demo: no headless GL: %s\n", error.c_str());
            status = 1;
        } else {
            stage::Director director(*surface);
            start(director, folder.path.string());
            if (!shot.empty()) {
                // Draws one frame fewer than asked, because the captured frame below is the last
                // one. With the default 30, that is 29 here and 1 there; with 1, this loop does
                // nothing.
                for (int f = 1; f < frames; ++f) director.drawFrame();
                bool ok = false;
                // The outcome is read only after the next drawFrame, and ok stays false if the
                // callback hasn't run by then. The absolute path ties a relative name to the
                // current directory, not to the writable path set in start.
                director.captureScreen([&ok](bool done, const std::string&) { ok = done; },
                                       fs::absolute(shot).string());
                director.drawFrame();
                if (!ok) {
                    std::fprintf(stderr, "stage-demo: cannot write %s\n", shot.c_str());
                    status = 1;
                }
            } else {
                // Declared outside the if because in may point to it until the driver has
                // finished.
                std::ifstream file;
                std::istream* in = &std::cin;
                if (script != "-") {
                    file.open(script);
                    if (!file) {
                        std::fprintf(stderr, "stage-demo: cannot read %s\n", script.c_str());
                        status = 1;
                    }
                    in = &file;
                }
                if (status == 0) {
                    stage::driver::ScenarioDriver driver(*surface, director, stage::Clock::shared(),
                                                         nullptr, nullptr);
                    // Each call takes the events logged so far out of the log and hands them over
                    // as JSON.
                    driver.setSoundsSource(
                        [&events] { return stage::audioEventsJson(events.takeAll()); });
                    // The driver's result becomes the exit status.
                    status = driver.run(*in, std::cout);
                }
            }
        }
    } else {
        auto window = stage::gl::WindowContext::create("stage-demo", 640, 1136, &error);
        if (!window) {
            std::fprintf(stderr, "stage-demo: cannot open the window: %s\n", error.c_str());
            status = 1;
        } else {
            stage::Director director(*window);
            start(director, folder.path.string());
            stage::runDesktopLoop(director, *window);
        }
    }
    // Both directors were local to the branches above and are already gone, while audio is still
    // alive, so nothing they own outlives the audio output or the text renderer.
    stage::AudioOutput::setCurrent(nullptr);
    stage::TextService::setRenderer(nullptr);
    return status;
}
