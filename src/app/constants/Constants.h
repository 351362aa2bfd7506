#pragma once
// Constants shared by every screen: fonts, character folders, motion folders,
// voice-type names and the eight lucky colours.

#include <array>
#include <cstdint>
#include <string_view>

namespace kiraru {

inline constexpr std::string_view kDefaultFont = "fonts/JKG-M_3.ttf";

// Character directory names (character id 1 and 2).
inline constexpr std::string_view kCharaName1 = "kiraru";
inline constexpr std::string_view kCharaName2 = "sora";

// Motion folders: ordinary clothes, clothes set 2 of character 1, and a
// second constant that carries the same value as the first.
inline constexpr std::string_view kMotionDir = "/motions/";
inline constexpr std::string_view kMotionDirWs = "/ws_motions/";
inline constexpr std::string_view kMotionDir2 = "/motions/";

// Voice type names, index 0 = type 1 .. index 11 = type 12.
inline constexpr int kVoiceTypeCount = 12;
inline constexpr std::array<std::string_view, kVoiceTypeCount> kVoiceTypeNames = {
    "random_morning", "random_lunch", "random_evening", "random_night", "random", "tap_head",
    "alarm",          "fortune",      "mk_hung",        "mk_norm",      "mk_max", "from_anime",
};

// The voice types by number, as stored in the voice list's "type" column.
enum VoiceType : int {
    kVoiceMorning = 1,
    kVoiceLunch = 2,
    kVoiceEvening = 3,
    kVoiceNight = 4,
    kVoiceRandom = 5,
    kVoiceTapHead = 6,
    kVoiceAlarm = 7,
    kVoiceFortune = 8,
    kVoiceFoodHungry = 9,
    kVoiceFoodNormal = 10,
    kVoiceFoodFull = 11,
    kVoiceFromAnime = 12,
};

struct Rgba {
    uint8_t r, g, b, a;
    constexpr bool operator==(const Rgba&) const = default;
};

inline constexpr int kLuckyColorCount = 8;
inline constexpr std::array<std::string_view, kLuckyColorCount> kLuckyColorNames = {
    "ブラウン", "ホワイト", "イエロー", "レッド", "ピンク", "グリーン", "ブルー", "ブラック",
};
inline constexpr std::array<Rgba, kLuckyColorCount> kLuckyColors = {{
    {89, 42, 30, 255},
    {219, 198, 212, 255},
    {207, 255, 60, 255},
    {255, 60, 65, 255},
    {255, 60, 169, 255},
    {60, 255, 74, 255},
    {60, 124, 255, 255},
    {51, 55, 65, 255},
}};

// Colour 0 doubles as the outline of most labels.
inline constexpr Rgba kLabelBrown = kLuckyColors[0];
inline constexpr Rgba kLabelWhite = {255, 255, 255, 255};

}  // namespace kiraru
