/*
 * Turns a property-list XML file into a ParticleConfig. load() reads the asset, hands the text to
 * parse(), and then logs a failure or fixes up the texture path. parse() flattens the top-level
 * dict into a map of text and booleans, wraps it in Dict, and pulls out each setting with its
 * fallback and limits. An embedded texture runs through decodeBase64() and, if its first bytes
 * look compressed, inflateData(). A missing or unusable number falls back quietly, while bad XML,
 * a missing dict or a bad texture fails the whole parse.
 */
#include "engine/particles/ParticleConfig.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>

#include "engine/system/AssetFiles.h"
#include "engine/system/Log.h"

namespace stage {

namespace {

// One value of the dict. A <true/> or <false/> element has no text, so its meaning is carried by
// the flags and `text` stays empty.
struct PlistValue {
    std::string text;
    bool isNumber = false;
    bool isBool = false;
    bool boolValue = false;
};

// Strips surrounding whitespace from keys and values, so XML that is indented inside an element
// still matches. All-blank input gives an empty string.
std::string trimmed(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// Typed lookups over the parsed values. Conversion happens on each lookup, so the caller's
// fallback covers a missing key and unusable text alike.
class Dict {
  public:
    explicit Dict(std::unordered_map<std::string, PlistValue> values)
        : values_(std::move(values)) {}

    float number(const char* key, float fallback) const {
        auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        // Booleans read as 1 or 0, so a flag may be written as <true/> or as a number.
        if (it->second.isBool) return it->second.boolValue ? 1.0f : 0.0f;
        const std::string& t = it->second.text;
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        // strtod leaves `end` at the start when it finds no number, as with empty text. It also
        // accepts "nan" and "inf", which are refused here.
        if (end == t.c_str() || !std::isfinite(v)) return fallback;
        // Limiting to 1e9 keeps the narrowing to float defined and lets callers cast the result to
        // a 32-bit int without overflow.
        return static_cast<float>(std::clamp(v, -1e9, 1e9));
    }
    bool has(const char* key) const { return values_.count(key) != 0; }
    std::string string(const char* key) const {
        auto it = values_.find(key);
        return it == values_.end() ? std::string() : it->second.text;
    }
    // Reads four keys formed from the prefix, such as startColorRed. Each channel falls back
    // separately, so a file may give only some of them.
    ParticleColor color(const char* prefix, ParticleColor fallback) const {
        std::string p(prefix);
        return {number((p + "Red").c_str(), fallback.r), number((p + "Green").c_str(), fallback.g),
                number((p + "Blue").c_str(), fallback.b),
                number((p + "Alpha").c_str(), fallback.a)};
    }

  private:
    std::unordered_map<std::string, PlistValue> values_;
};

// Stores the message if the caller wants one; a null `error` is allowed.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

// Collects 6 bits per character in `acc` and emits a byte whenever 8 are waiting. "TWFu" holds 6,
// 12, 10 and then 8 bits as it goes, giving the bytes 77, 97, 110. On failure `out` keeps what was
// decoded so far.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            padding = true;
            continue;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        else
            return false;
        if (padding) return false;  // data after '='
        // Bits already emitted stay in `acc` and eventually shift off the top. That is harmless,
        // as the type is unsigned and the mask below picks out just the current byte.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xff));
        }
    }
    // Leftover bits are dropped: "TQ==" yields the byte 77 and 4 unused bits. Padding is not
    // required, nor is its length checked.
    return true;
}

// Decompresses through a fixed stack buffer, so the output size need not be known beforehand.
// Success means the end of the stream was reached; after a failure `out` may hold partial data.
bool inflateData(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, size_t maxSize) {
    out.clear();
    z_stream zs{};
    // 15 + 32: accept both zlib and gzip headers.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
    // zlib's input pointer is not const, but inflate() does not write through it.
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    uint8_t chunk[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        size_t produced = sizeof chunk - zs.avail_out;
        // Checked before appending, so `out` never grows past maxSize, however far a small input
        // expands. `rc` must be overwritten because the chunk that goes over may also be the last,
        // with Z_STREAM_END already set.
        if (out.size() + produced > maxSize) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            rc = Z_DATA_ERROR;  // truncated stream
            break;
        }
    }
    // The loop is left by break and not by return, so zlib's state is released on failure too.
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

std::optional<ParticleConfig> ParticleConfig::parse(std::string_view xml, std::string* error) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        fail(error, std::string("not an XML file: ") + parsed.description());
        return std::nullopt;
    }
    pugi::xml_node dict = doc.child("plist").child("dict");
    // A bare <dict> root without the <plist> wrapper is accepted as well.
    if (!dict) dict = doc.child("dict");
    if (!dict) {
        fail(error, "no property-list dict");
        return std::nullopt;
    }
    std::unordered_map<std::string, PlistValue> values;
    // Each key is paired with the element right after it, then the search jumps to the next <key>.
    // A key at the very end with no value ends the loop.
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        pugi::xml_node value = key.next_sibling();
        if (!value) break;
        PlistValue v;
        std::string_view kind = value.name();
        if (kind == "true" || kind == "false") {
            v.isBool = true;
            v.boolValue = kind == "true";
        } else {
            v.text = trimmed(value.child_value());
            v.isNumber = kind == "real" || kind == "integer";
        }
        // Assignment through operator[] lets the last of several duplicate keys win.
        values[trimmed(key.child_value())] = std::move(v);
    }
    Dict d(std::move(values));

    ParticleConfig c;
    // Anything but exactly 1 selects a gravity emitter.
    c.emitterType = d.number("emitterType", 0) == 1 ? EmitterType::Radial : EmitterType::Gravity;
    c.duration = d.number("duration", -1);
    // Every negative duration becomes -1, the endless marker.
    if (c.duration < 0) c.duration = -1;
    // Clamped before the cast because ParticleSystem allocates this many particles up front.
    c.maxParticles = static_cast<int>(std::clamp(d.number("maxParticles", 0), 0.0f, 100000.0f));
    c.angle = d.number("angle", 0);
    c.angleVariance = d.number("angleVariance", 0);
    c.speed = d.number("speed", 0);
    c.speedVariance = d.number("speedVariance", 0);
    c.particleLifespan = std::max(0.0f, d.number("particleLifespan", 0));
    c.particleLifespanVariance = d.number("particleLifespanVariance", 0);
    // Without colour keys, particles start opaque white and fade to transparent white.
    c.startColor = d.color("startColor", {1, 1, 1, 1});
    c.startColorVariance = d.color("startColorVariance", {});
    c.finishColor = d.color("finishColor", {1, 1, 1, 0});
    c.finishColorVariance = d.color("finishColorVariance", {});
    c.startParticleSize = d.number("startParticleSize", 0);
    c.startParticleSizeVariance = d.number("startParticleSizeVariance", 0);
    // A missing key gives -1, which ParticleSystem takes as "keep the start size" and not as
    // shrinking to nothing.
    c.finishParticleSize = d.number("finishParticleSize", -1);
    c.finishParticleSizeVariance = d.number("finishParticleSizeVariance", 0);
    c.rotationStart = d.number("rotationStart", 0);
    c.rotationStartVariance = d.number("rotationStartVariance", 0);
    c.rotationEnd = d.number("rotationEnd", 0);
    c.rotationEndVariance = d.number("rotationEndVariance", 0);
    c.sourcePositionX = d.number("sourcePositionx", 0);
    c.sourcePositionY = d.number("sourcePositiony", 0);
    c.sourcePositionVarianceX = d.number("sourcePositionVariancex", 0);
    c.sourcePositionVarianceY = d.number("sourcePositionVariancey", 0);
    c.gravityX = d.number("gravityx", 0);
    c.gravityY = d.number("gravityy", 0);
    c.radialAcceleration = d.number("radialAcceleration", 0);
    c.radialAccelVariance = d.number("radialAccelVariance", 0);
    c.tangentialAcceleration = d.number("tangentialAcceleration", 0);
    c.tangentialAccelVariance = d.number("tangentialAccelVariance", 0);
    c.rotationIsDir = d.number("rotationIsDir", 0) != 0;
    c.maxRadius = d.number("maxRadius", 0);
    c.maxRadiusVariance = d.number("maxRadiusVariance", 0);
    c.minRadius = d.number("minRadius", 0);
    c.minRadiusVariance = d.number("minRadiusVariance", 0);
    c.rotatePerSecond = d.number("rotatePerSecond", 0);
    c.rotatePerSecondVariance = d.number("rotatePerSecondVariance", 0);
    c.blendFuncSource = static_cast<int>(d.number("blendFuncSource", 770));
    c.blendFuncDestination = static_cast<int>(d.number("blendFuncDestination", 771));
    c.positionType = static_cast<int>(std::clamp(d.number("positionType", 0), 0.0f, 2.0f));

    // A rate of zero or less counts as absent. The derived rate keeps the system about full: 100
    // particles living 2 seconds need 50 births per second. With no lifespan either, the rate
    // stays 0 and nothing is emitted.
    if (d.has("emissionRate") && d.number("emissionRate", 0) > 0) {
        c.emissionRate = d.number("emissionRate", 0);
    } else if (c.particleLifespan > 0) {
        c.emissionRate = static_cast<float>(c.maxParticles) / c.particleLifespan;
    }

    c.textureFileName = d.string("textureFileName");
    std::string embedded = d.string("textureImageData");
    if (!embedded.empty()) {
        std::vector<uint8_t> raw;
        if (!decodeBase64(embedded, raw)) {
            fail(error, "textureImageData is not base64");
            return std::nullopt;
        }
        // Recognises gzip by its two magic bytes and zlib by its header rule: low nibble 8 and the
        // first two bytes, read big-endian, divisible by 31. For 0x78 0x9c that is 30876 = 31 *
        // 996. A PNG starts with 0x89, whose low nibble is 9, so it is stored as it is.
        const bool compressed =
            raw.size() >= 2 && ((raw[0] == 0x1f && raw[1] == 0x8b) ||
                                ((raw[0] & 0x0f) == 8 && ((raw[0] << 8) | raw[1]) % 31 == 0));
        if (compressed) {
            if (!inflateData(raw, c.textureImageData)) {
                fail(error, "textureImageData does not inflate");
                return std::nullopt;
            }
        } else {
            c.textureImageData = std::move(raw);
        }
    }
    return c;
}

std::optional<ParticleConfig> ParticleConfig::load(std::string_view assetPath, std::string* error) {
    // Collected locally so the log line has a reason even when the caller passes no `error`.
    std::string reason;
    std::optional<ParticleConfig> config;
    if (std::optional<std::string> xml = AssetFiles::read(assetPath)) {
        config = parse(*xml, &reason);
    } else {
        reason = "cannot read the file";
    }
    if (!config) {
        // A string_view need not end in a NUL, hence the explicit length.
        logWarning("particles: %.*s: %s", static_cast<int>(assetPath.size()), assetPath.data(),
                   reason.c_str());
        if (error) *error = reason;
        return std::nullopt;
    }
    // The slash is kept in the prefix. A name that already has a folder, or a plist path without
    // one, leaves the texture name unchanged.
    const size_t slash = assetPath.rfind('/');
    if (!config->textureFileName.empty() && slash != std::string_view::npos &&
        config->textureFileName.find('/') == std::string::npos) {
        config->textureFileName =
            std::string(assetPath.substr(0, slash + 1)) + config->textureFileName;
    }
    return config;
}

}  // namespace stage
