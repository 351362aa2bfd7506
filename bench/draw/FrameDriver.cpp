// puppet_draw_frames [CLIP_SETS] [FRAMES] [--no-toggle]: runs FRAMES frames (update + draw +
// finish) of the large model for instruction counting under callgrind, collecting only inside
// those frames (unless --no-toggle leaves collection to callgrind's own --toggle-collect);
// prints the GL calls of one frame by kind and by name.

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GlRecorder.h"
#include "LargeScene.h"

namespace {

__attribute__((noinline)) void frame(puppet::bench::LargeScene& s, int n) {
    s.update(n);
    s.draw();
    glFinish();
}

}  // namespace

int main(int argc, char** argv) {
    int clipSets = argc > 1 ? std::atoi(argv[1]) : 0;
    int frames = argc > 2 ? std::atoi(argv[2]) : 5;
    bool toggle = !(argc > 3 && std::strcmp(argv[3], "--no-toggle") == 0);
    puppet::Puppet::init(nullptr);
    {
        puppet::bench::LargeScene s(clipSets);
        frame(s, 1);  // programs, mask texture and driver caches made outside the count
        CALLGRIND_ZERO_STATS;
        for (int i = 0; i < frames; ++i) {
            if (toggle) CALLGRIND_TOGGLE_COLLECT;
            frame(s, 2 + i);
            if (toggle) CALLGRIND_TOGGLE_COLLECT;
        }
        puppet::test::GlRecorder gl;
        frame(s, 100);
        std::printf(
            "clip sets %d: GL calls per frame %d (state %d, uniforms %d, attributes %d, "
            "draws %d, queries %d, objects %d)\n",
            clipSets, gl.total(), gl.kind(puppet::test::GlCall::State),
            gl.kind(puppet::test::GlCall::Uniform), gl.kind(puppet::test::GlCall::Attribute),
            gl.kind(puppet::test::GlCall::Draw), gl.kind(puppet::test::GlCall::Query),
            gl.kind(puppet::test::GlCall::Object));
        for (const auto& [name, count] : gl.calls) std::printf("  %-28s %d\n", name.c_str(), count);
    }
    puppet::Puppet::dispose();
    return 0;
}
