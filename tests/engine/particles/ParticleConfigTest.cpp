/*
 * Feeds property lists built in memory to ParticleConfig and checks the values, the defaults and
 * the error texts that come back. Parsing goes through stages, XML, then the dictionary, then
 * base64 and inflate for an embedded texture, and a failure at any of these gives no config and a
 * reason naming the stage. A bad number is milder: it falls back or is clamped, and parsing goes
 * on. Loading from the asset root adds the file read and ties the texture name to the plist's
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PlistFixture.h"
#include "engine/particles/ParticleConfig.h"
#include "engine/system/AssetFiles.h"

using particles_test::base64;
using particles_test::deflateBytes;
using particles_test::plist;
using stage::ParticleConfig;

TEST(ParticleConfig, ReadsTheDesignerKeys) {
    // A key the parser does not know would silently leave a default, so values that differ from
    // the defaults matter here, such as blend factors of 1 where the defaults are 770 and 771.
    std::string xml = plist({{"emitterType", "<integer>1</integer>"},
                             {"duration", "0.5"},
                             {"maxParticles", "<integer>120</integer>"},
                             {"angle", "90"},
                             {"angleVariance", "30"},
                             {"speed", "200"},
                             {"particleLifespan", "0.8"},
                             {"startColorRed", "1"},
                             {"startColorGreen", "0.5"},
                             {"startColorBlue", "0.25"},
                             {"startColorAlpha", "1"},
                             {"finishColorAlpha", "0"},
                             {"startParticleSize", "32"},
                             {"finishParticleSize", "8"},
                             {"gravityx", "10"},
                             {"gravityy", "-98"},
                             {"radialAcceleration", "5"},
                             {"tangentialAcceleration", "-7"},
                             {"maxRadius", "100"},
                             {"minRadius", "10"},
                             {"rotatePerSecond", "180"},
                             {"sourcePositionx", "160"},
                             {"sourcePositionVariancex", "12"},
                             {"blendFuncSource", "<integer>1</integer>"},
                             {"blendFuncDestination", "<integer>1</integer>"},
                             {"rotationIsDir", "<true/>"},
                             {"textureFileName", "<string> star.png </string>"}});
    std::string error;
    std::optional<ParticleConfig> c = ParticleConfig::parse(xml, &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->emitterType, stage::EmitterType::Radial);
    EXPECT_FLOAT_EQ(c->duration, 0.5f);
    EXPECT_EQ(c->maxParticles, 120);
    // The list has no rate of its own; it is derived as 120 / 0.8 = 150 particles a second, which
    // keeps the emitter just full.
    EXPECT_FLOAT_EQ(c->emissionRate, 150.0f);  // maxParticles / lifespan
    EXPECT_FLOAT_EQ(c->angle, 90);
    EXPECT_FLOAT_EQ(c->angleVariance, 30);
    EXPECT_FLOAT_EQ(c->speed, 200);
    EXPECT_FLOAT_EQ(c->startColor.g, 0.5f);
    EXPECT_FLOAT_EQ(c->startColor.b, 0.25f);
    EXPECT_FLOAT_EQ(c->finishColor.a, 0);
    EXPECT_FLOAT_EQ(c->startParticleSize, 32);
    EXPECT_FLOAT_EQ(c->finishParticleSize, 8);
    EXPECT_FLOAT_EQ(c->gravityX, 10);
    EXPECT_FLOAT_EQ(c->gravityY, -98);
    EXPECT_FLOAT_EQ(c->radialAcceleration, 5);
    EXPECT_FLOAT_EQ(c->tangentialAcceleration, -7);
    EXPECT_FLOAT_EQ(c->maxRadius, 100);
    EXPECT_FLOAT_EQ(c->minRadius, 10);
    EXPECT_FLOAT_EQ(c->rotatePerSecond, 180);
    EXPECT_FLOAT_EQ(c->sourcePositionX, 160);
    EXPECT_FLOAT_EQ(c->sourcePositionVarianceX, 12);
    EXPECT_EQ(c->blendFuncSource, 1);
    EXPECT_EQ(c->blendFuncDestination, 1);
    EXPECT_TRUE(c->rotationIsDir);
    // The spaces around the name are trimmed. parse() adds no folder, since it gets only text and
    // no path; load() does that.
    EXPECT_EQ(c->textureFileName, "star.png");
    EXPECT_TRUE(c->textureImageData.empty());
}

TEST(ParticleConfig, MissingAndDamagedNumbersKeepDefaults) {
    // Each value is damaged in its own way: far too large, not a number at all, the word nan,
    // which number parsers may accept, and a negative other than -1. None of them makes the parse
    // fail.
    std::optional<ParticleConfig> c = ParticleConfig::parse(
        plist({{"maxParticles", "1e12"}, {"speed", "fast"}, {"angle", "nan"}, {"duration", "-7"}}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->emitterType, stage::EmitterType::Gravity);
    EXPECT_EQ(c->maxParticles, 100000);  // clamped, not a 10^12 allocation
    EXPECT_FLOAT_EQ(c->speed, 0);
    EXPECT_FLOAT_EQ(c->angle, 0);
    EXPECT_FLOAT_EQ(c->duration, -1);     // any negative duration means "forever"
    // The rate is a division by the lifespan, so a lifespan of 0 must be caught before it gives
    // infinity.
    EXPECT_FLOAT_EQ(c->emissionRate, 0);  // no lifespan: nothing to derive a rate from
    EXPECT_FLOAT_EQ(c->finishParticleSize, -1);
    EXPECT_EQ(c->blendFuncSource, 770);
    EXPECT_EQ(c->blendFuncDestination, 771);
}

TEST(ParticleConfig, DecodesEmbeddedTextures) {
    // Only the first 8 bytes are those of a real PNG; the rest is a pattern that wraps at 256.
    // That is enough because parse() unpacks the data without decoding the image.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 3000; ++i) png.push_back(static_cast<uint8_t>(i * 7));
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
    } cases[] = {
        {"gzip", deflateBytes(png, 31)},
        {"zlib", deflateBytes(png, 15)},
        {"plain", png},
    };
    for (const Case& c : cases) {
        std::string error;
        auto config = ParticleConfig::parse(
            plist({{"textureImageData", "<string>" + base64(c.stored) + "</string>"}}), &error);
        ASSERT_TRUE(config) << c.name << ": " << error;
        EXPECT_EQ(config->textureImageData, png) << c.name;
    }
}

TEST(ParticleConfig, RejectsBrokenFilesWithAReason) {
    std::vector<uint8_t> gz = deflateBytes(std::vector<uint8_t>(5000, 42), 31);
    // Half a gzip stream is still valid base64, so this failure can only show up while inflating.
    // Reaching the end of the input early must count as an error and not yield a shorter texture.
    std::vector<uint8_t> truncated(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
    struct Case {
        const char* name;
        std::string xml;
        const char* reason;
    } cases[] = {
        {"empty", "", "XML"},
        {"not xml", "particles!", "XML"},
        {"unclosed", "<plist><dict><key>angle</key><real>3</real>", "XML"},
        {"no dict", "<plist><array/></plist>", "dict"},
        {"bad base64", plist({{"textureImageData", "<string>@@@@</string>"}}), "base64"},
        {"truncated gzip",
         plist({{"textureImageData", "<string>" + base64(truncated) + "</string>"}}), "inflate"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParticleConfig::parse(c.xml, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ParticleConfig, InflateStopsAtTheSizeLimit) {
    // One MiB of zeros packs into a very small stream, so the input size says nothing about the
    // output size and the limit has to apply while inflating.
    std::vector<uint8_t> bomb = deflateBytes(std::vector<uint8_t>(1 << 20, 0), 31);
    std::vector<uint8_t> out;
    EXPECT_FALSE(stage::inflateData(bomb, out, 64 * 1024));
    // The same buffer is used again after the failed call. Its size must then be exactly 1 MiB, so
    // nothing from the first attempt may be left in it.
    EXPECT_TRUE(stage::inflateData(bomb, out, 2 << 20));
    EXPECT_EQ(out.size(), 1u << 20);
}

TEST(ParticleConfig, LoadsAnAssetWithItsTextureBesideIt) {
    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() / ("kiraru-particles-" + std::to_string(getpid()));
    fs::create_directories(root / "particle");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before load() reads it.
    std::ofstream(root / "particle/sparkle.plist")
        << plist({{"maxParticles", "10"}, {"textureFileName", "<string>star.png</string>"}});
    // load() takes a path relative to this root, which is set for the whole process. A later test
    // that loads assets has to set its own.
    stage::AssetFiles::setRoot(root.string());
    std::string error;
    auto c = ParticleConfig::load("particle/sparkle.plist", &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->maxParticles, 10);
    // The name is now relative to the asset root, not to the plist. No star.png was created, so
    // load() succeeds without looking for the texture.
    EXPECT_EQ(c->textureFileName, "particle/star.png");
    EXPECT_FALSE(ParticleConfig::load("particle/missing.plist", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    fs::remove_all(root);
}
