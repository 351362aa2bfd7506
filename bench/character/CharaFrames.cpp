// chara_frames [FRAMES]: FRAMES engine frames of the home view at 640 x 1136 headless, for
// instruction counting under callgrind (bench/character/measure.sh collects only inside
// CharaManager::onUpdate, from the first frame after the warm-up).

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>

#include "CharaStage.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 10;
    chara_bench::CharaStage stage(chara_bench::CharaStage::Scene::Home);
    if (!stage.ok()) {
        std::fprintf(stderr, "chara_frames: no headless GL\n");
        return 1;
    }
    CALLGRIND_ZERO_STATS;  // the warm-up frames (shader compiles, first uploads) stay out
    for (int i = 0; i < frames; ++i) stage.frame();
    std::printf("%d frames\n", frames);
    return 0;
}
