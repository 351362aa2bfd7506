#pragma once
// A particle emitter's description, read from a particle-designer `.plist` file (an Apple
// property list in XML: a <dict> of <key> / <real> | <integer> | <string> | <true/> pairs).
//
// Keys that are missing keep the defaults below; a file that is not a property list with a
// top-level dict, or whose embedded texture cannot be decoded, is an error. Numbers that are not
// finite are treated as missing, and counts and times are clamped to sane ranges, so a damaged
// file never makes the simulation misbehave.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

struct ParticleColor {
    float r = 0, g = 0, b = 0, a = 0;
};

enum class EmitterType { Gravity = 0, Radial = 1 };

struct ParticleConfig {
    EmitterType emitterType = EmitterType::Gravity;
    float duration = -1.0f;  // seconds of emission; -1 emits forever
    int maxParticles = 0;
    float emissionRate = 0;  // particles per second; from the file or maxParticles / lifespan

    float angle = 0, angleVariance = 0;  // degrees, 0 = to the right, counter-clockwise
    float speed = 0, speedVariance = 0;  // points per second (gravity emitters)
    float particleLifespan = 0, particleLifespanVariance = 0;

    ParticleColor startColor, startColorVariance;
    ParticleColor finishColor, finishColorVariance;
    float startParticleSize = 0, startParticleSizeVariance = 0;
    float finishParticleSize = 0, finishParticleSizeVariance = 0;  // -1: keep the start size
    float rotationStart = 0, rotationStartVariance = 0;            // degrees
    float rotationEnd = 0, rotationEndVariance = 0;

    // Where the emitter sat in the designer; the node takes it as its default position.
    float sourcePositionX = 0, sourcePositionY = 0;
    float sourcePositionVarianceX = 0, sourcePositionVarianceY = 0;

    // Gravity emitters.
    float gravityX = 0, gravityY = 0;
    float radialAcceleration = 0, radialAccelVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelVariance = 0;
    bool rotationIsDir = false;

    // Radial emitters: particles circle the emitter, moving from maxRadius to minRadius.
    float maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;  // degrees per second

    // GL blend factors (GL_ONE = 1, GL_ONE_MINUS_SRC_ALPHA = 771, ...).
    int blendFuncSource = 770;       // GL_SRC_ALPHA
    int blendFuncDestination = 771;  // GL_ONE_MINUS_SRC_ALPHA
    int positionType = 0;            // 0 free, 1 relative, 2 grouped (how the node moves them)

    std::string textureFileName;            // relative to the plist's folder
    std::vector<uint8_t> textureImageData;  // embedded image file bytes (PNG), decompressed

    // Parses property-list XML. On failure returns nothing and, if given, sets *error.
    static std::optional<ParticleConfig> parse(std::string_view xml, std::string* error = nullptr);

    // Reads and parses an asset ("particle/lost6.plist"); a texture file name without a folder
    // is made relative to the plist's folder ("particle/star.png"). Failures also log one line.
    static std::optional<ParticleConfig> load(std::string_view assetPath,
                                              std::string* error = nullptr);
};

// Decodes base64 (whitespace ignored). Returns false on characters outside the alphabet.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& out);

// Inflates gzip or zlib data (detected from the header). Fails beyond `maxSize` bytes of output.
bool inflateData(const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                 size_t maxSize = 16u << 20);

}  // namespace stage
