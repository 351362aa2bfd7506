// The frame driver of measure.sh: FRAMES frames of one case after a warm-up, with callgrind
// collecting only those frames.
//   home_frames home|chara|fortune FRAMES

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "HomeWorld.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int frames = argc > 2 ? std::atoi(argv[2]) : 0;
    if ((mode != "home" && mode != "chara" && mode != "fortune") || frames < 1) {
        std::fprintf(stderr, "usage: home_frames home|chara|fortune FRAMES\n");
        return 2;
    }
    home_bench::World w;
    if (!w.ok()) return 1;
    if (mode == "chara") {
        w.startCharacterAlone();
    } else {
        w.startHome();
    }
    for (int i = 0; i < frames; ++i) {
        CALLGRIND_TOGGLE_COLLECT;
        if (mode == "fortune") {
            w.openFortune();
        } else {
            w.frame();
        }
        CALLGRIND_TOGGLE_COLLECT;
        if (mode == "fortune") w.dropFortune();
    }
    std::printf("%s: %d frames\n", mode.c_str(), frames);
    return 0;
}
