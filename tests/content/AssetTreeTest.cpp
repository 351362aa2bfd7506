// The built asset tree against what the screens load: every listed name exists, the voices and
// effects decode, the particle effects load and the fortune rows are well-formed.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/particles/ParticleConfig.h"
#include "engine/system/AssetFiles.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = KIRARU_ASSET_DIR;
const fs::path kSource = KIRARU_SOURCE_DIR;

std::vector<std::string> lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> split(const std::string& text, char delimiter) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, delimiter);) out.push_back(piece);
    if (!text.empty() && text.back() == delimiter) out.emplace_back();
    return out;
}

// Reads the list kept beside the screens, expanding "%d" / "%03d" families over "# range A-B".
std::vector<std::string> readAssetList() {
    std::vector<std::string> into;
    for (const std::string& raw : lines(kSource / "src/scenes/asset_names.txt")) {
        if (raw.empty() || raw[0] == '#') continue;
        // "NAME  # range A-B": NAME holds one printf conversion of an int.
        char pattern[200] = {};
        int first = 0, last = -1;
        if (std::sscanf(raw.c_str(), "%199s # range %d-%d", pattern, &first, &last) == 3) {
            for (int i = first; i <= last; ++i) {
                char name[256];
                std::snprintf(name, sizeof name, pattern, i);
                into.push_back(name);
            }
        } else {
            into.push_back(raw);
        }
    }
    return into;
}

// Width and height from a PNG's header, or {0, 0} when it is not a PNG.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (!in || h[0] != 0x89 || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    auto be = [&](int o) {
        return uint32_t(h[o]) << 24 | uint32_t(h[o + 1]) << 16 | uint32_t(h[o + 2]) << 8 | h[o + 3];
    };
    return {be(16), be(20)};
}

TEST(AssetTree, EveryListedNameIsBuilt) {
    const std::vector<std::string> list = readAssetList();
    // Families are expanded: the last animal picture, voice and costume-02 motion are named.
    for (const char* last : {"chara/chara_061.png", "characters/kiraru/sounds/kiraru_202.mp3",
                             "characters/kiraru/ws_motions/kiraru_202.mtn"})
        ASSERT_EQ(std::count(list.begin(), list.end(), last), 1) << last;
    std::set<std::string> fonts;
    for (const std::string& line : lines(kAssets / "fonts/fonts.tsv"))
        if (!line.empty() && line[0] != '#') fonts.insert(split(line, '\t')[0]);
    std::set<std::string> seen;
    for (const std::string& name : list) {
        EXPECT_TRUE(seen.insert(name).second) << name << " is listed twice";
        if (name.rfind("fonts/", 0) == 0) {
            EXPECT_TRUE(fonts.count(name)) << name << " has no row in fonts/fonts.tsv";
            continue;
        }
        const fs::path file = kAssets / name;
        ASSERT_TRUE(fs::is_regular_file(file)) << name << " is missing from the asset tree";
        EXPECT_GT(fs::file_size(file), 0u) << name << " is empty";
        if (file.extension() == ".png") {
            EXPECT_GT(pngSize(file).first, 0u) << name << " is not a PNG";
        }
    }
}

TEST(AssetTree, PicturesHaveTheSizesTheScreensCutThemTo) {
    // The corner figure is cut into four 320 x 320 frames side by side; the fortune's animal
    // pictures share one size so they sit alike on the card.
    EXPECT_EQ(pngSize(kAssets / "img/9010_boss_tiled.png"), std::make_pair(1280u, 320u));
    // The level-up banner is centred 220 r from the left edge at scale 1.15 r: wider than
    // 2 * 220 / 1.15 pixels and its start is cut off by the screen edge.
    EXPECT_LE(pngSize(kAssets / "img/1004_lv_up.png").first * 1.15, 2 * 220.0);
    const auto first = pngSize(kAssets / "chara/chara_001.png");
    EXPECT_GT(first.first, 0u);
    for (int i = 2; i <= 61; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "chara/chara_%03d.png", i);
        EXPECT_EQ(pngSize(kAssets / name), first) << name;
    }
}

class Decoder : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3);
        ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 1, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
    }
    // Seconds of sound in the decoded file; negative when it does not decode.
    static double seconds(const fs::path& file) {
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk) return -1;
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        const double bytesPerSecond = double(rate) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        const double s = chunk->alen / bytesPerSecond;
        Mix_FreeChunk(chunk);
        return s;
    }
};

TEST_F(Decoder, EveryVoiceOfTheVoiceListDecodes) {
    for (const char* chara : {"kiraru", "sora"}) {
        const auto rows = lines(kAssets / "characters" / chara / "sounds/voice.csv");
        int voices = 0;
        for (size_t i = 1; i < rows.size(); ++i) {
            const auto fields = split(rows[i], ',');
            if (fields.size() < 2) continue;
            char name[64];
            std::snprintf(name, sizeof name, "%s_%03d.mp3", chara, std::stoi(fields[0]));
            const double s = seconds(kAssets / "characters" / chara / "sounds" / name);
            // A spoken line, however short, lasts longer than a click and fits in a tap.
            EXPECT_GT(s, 0.4) << name;
            EXPECT_LT(s, 15.0) << name;
            ++voices;
        }
        EXPECT_EQ(voices, std::string(chara) == "kiraru" ? 202 : 10) << chara;
    }
}

TEST_F(Decoder, TitleCallsCompanyCallsAndEffectsDecode) {
    std::vector<std::string> names;
    for (const std::string& name : readAssetList())
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0 &&
            name.find("sounds/kiraru_0") == std::string::npos &&
            name.find("sounds/kiraru_1") == std::string::npos &&
            name.find("sounds/kiraru_2") == std::string::npos &&
            name.find("sounds/sora_0") == std::string::npos)
            names.push_back(name);
    ASSERT_GE(names.size(), 12u + 2u + 11u);
    for (const std::string& name : names) EXPECT_GT(seconds(kAssets / name), 0.1) << name;
}

TEST(Particles, EveryEffectLoadsAndTheSparklesGrowInStrength) {
    stage::AssetFiles::setRoot(kAssets.string());
    std::string error;
    auto lost = stage::ParticleConfig::load("particle/lost6.plist", &error);
    ASSERT_TRUE(lost) << error;
    EXPECT_GT(lost->maxParticles, 0);
    EXPECT_GT(lost->duration, 0) << "the eating puff must end by itself";
    int previous = 0;
    float previousLife = 0;
    for (int j = 1; j <= 4; ++j) {
        const std::string name = "particle/expgetD" + std::to_string(j) + ".plist";
        auto config = stage::ParticleConfig::load(name, &error);
        ASSERT_TRUE(config) << name << ": " << error;
        EXPECT_GT(config->duration, 0) << name << " must end by itself (it is removed when done)";
        EXPECT_GT(config->maxParticles, previous) << name << " is not stronger than the one before";
        EXPECT_GT(config->particleLifespan, previousLife) << name;
        previous = config->maxParticles;
        previousLife = config->particleLifespan;
        ASSERT_FALSE(config->textureFileName.empty()) << name;
        // The loader has made the name relative to the asset root.
        EXPECT_TRUE(stage::AssetFiles::exists(config->textureFileName)) << name;
    }
}

TEST(FortuneAnimals, SixtyOneRowsInTheFortunesForm) {
    const auto rows = lines(kAssets / "fortune/animals.txt");
    ASSERT_EQ(rows.size(), 61u);
    EXPECT_EQ(rows[18], "カバ,Hippopotamus amphibius,哺乳綱 クジラ偶蹄目 カバ科,カバ属カバ");
    const std::set<int> legendary = {23, 39, 45};
    // "Genus species": a capitalised word and a lower-case one.
    auto binomial = [](const std::string& t) {
        const auto space = t.find(' ');
        if (space == std::string::npos || space == 0 || space + 1 == t.size()) return false;
        if (!std::isupper(static_cast<unsigned char>(t[0]))) return false;
        for (size_t k = 1; k < t.size(); ++k)
            if (k != space && !std::islower(static_cast<unsigned char>(t[k]))) return false;
        return true;
    };
    // Class, order and family: three words ending in 綱, 目 and 科.
    auto taxonomy = [](const std::string& t) {
        const auto words = split(t, ' ');
        auto endsWith = [](const std::string& w, const std::string& e) {
            return w.size() > e.size() && w.compare(w.size() - e.size(), e.size(), e) == 0;
        };
        return words.size() == 3 && endsWith(words[0], "綱") && endsWith(words[1], "目") &&
               endsWith(words[2], "科");
    };
    std::set<std::string> names;
    for (int i = 1; i <= 61; ++i) {
        const auto f = split(rows[i - 1], ',');
        ASSERT_EQ(f.size(), 4u) << "row " << i;
        EXPECT_TRUE(names.insert(f[0]).second) << f[0] << " appears twice";
        if (legendary.count(i)) {
            for (int k = 1; k < 4; ++k) EXPECT_EQ(f[k], "？？？") << "row " << i;
            continue;
        }
        EXPECT_TRUE(binomial(f[1])) << "row " << i << ": " << f[1];
        EXPECT_TRUE(taxonomy(f[2])) << "row " << i << ": " << f[2];
        EXPECT_NE(f[3].find("属"), std::string::npos) << "row " << i << ": " << f[3];
    }
}

// Each voice line of a character has exactly one kana reading, and readings hold no kanji
// (the synthesiser reads kana reliably; kanji it may read wrongly).
TEST(VoiceReadings, EveryVoiceIdHasOneKanaReading) {
    for (const char* chara : {"kiraru", "sora"}) {
        std::set<std::string> ids;
        const auto csv = lines(kSource / "content/characters" / chara / "sounds/voice.csv");
        for (size_t i = 1; i < csv.size(); ++i) {
            const auto fields = split(csv[i], ',');
            if (fields.size() >= 2) ids.insert(fields[0]);
        }
        std::map<std::string, std::string> readings;
        for (const auto& line :
             lines(kSource / "content/voices" / (std::string(chara) + "_readings.tsv"))) {
            if (line.empty() || line[0] == '#') continue;
            const auto cells = split(line, '\t');
            ASSERT_EQ(cells.size(), 2u) << line;
            EXPECT_TRUE(readings.emplace(cells[0], cells[1]).second)
                << "id " << cells[0] << " twice";
        }
        std::set<std::string> readingIds;
        for (const auto& [id, reading] : readings) {
            readingIds.insert(id);
            // CJK unified ideographs are E4 B8 80 .. E9 BF BF in UTF-8.
            for (size_t k = 0; k < reading.size(); ++k) {
                const auto c = static_cast<unsigned char>(reading[k]);
                EXPECT_FALSE(c >= 0xE4 && c <= 0xE9) << chara << " " << id << ": " << reading;
            }
        }
        EXPECT_EQ(readingIds, ids) << chara;
    }
}

}  // namespace
