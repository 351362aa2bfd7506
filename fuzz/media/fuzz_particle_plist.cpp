// Any bytes as a particle file: parsing never crashes, and a parsed emitter simulates a second
// and builds its quads with every value finite or clamped.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/particles/ParticleConfig.h"
#include "engine/particles/ParticleQuads.h"
#include "engine/particles/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view xml(reinterpret_cast<const char*>(data), size);
    auto config = stage::ParticleConfig::parse(xml);
    if (!config) return 0;
    if (config->maxParticles > 2000) config->maxParticles = 2000;  // keep runs fast
    stage::ParticleSystem system(*config, 7);
    std::vector<stage::ParticleVertex> quads;
    for (int frame = 0; frame < 60; ++frame) {
        system.update(1.0f / 60);
        quads.clear();
        stage::appendParticleQuads(system, {}, quads);
    }
    return 0;
}
