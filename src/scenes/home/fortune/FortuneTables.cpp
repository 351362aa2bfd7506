/*
 * Turns the fortune's index numbers into texts and picture names. Animal rows are found by
 * counting lines in the asset file, which is read again on each call, while the places come from a
 * table compiled in. In both lookups the index starts at 1 and an unknown one gives an empty
 * string.
 */
#include "scenes/home/fortune/FortuneTables.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "engine/system/AssetFiles.h"

namespace kiraru::scenes {

namespace {

constexpr std::array<std::string_view, 60> kPlaces = {
    "市場",
    "映画館",
    "駅のホーム",
    "海岸",
    "階段の踊場",
    "カフェのテラス",
    "カラオケボックス",
    "カレー屋さん",
    "川の畔",
    "漁港",
    "銀行",
    "空港",
    "草むら",
    "公園",
    "交差点",
    "高層ビル",
    "交番",
    "コンビニ",
    "サイクリングロード",
    "坂道",
    "ジム",
    "水族館",
    "砂場",
    "滑り台",
    "台所",
    "タクシー乗り場",
    "中華料理店",
    "駐輪場",
    "テトラポッド",
    "テニスコート",
    "デパートの屋上",
    "灯台",
    "時計台",
    "図書館",
    "橋の上",
    "バス停",
    "パワースポット",
    "プール",
    "物産展",
    "歩道橋",
    "野球場",
    "郵便局",
    "リビングのソファー",
    "レストラン",
    "レンタルビデオ屋さん",
    "ロータリー",
    "ロープウェイ",
    "運動場",
    "観覧車",
    "古着屋さん",
    "高原",
    "雑貨屋さん",
    "お寿司屋さん",
    "水飲み場",
    "登山道",
    "動物園",
    "本屋さん",
    "木陰",
    "洋服屋さん",
    "ログハウス",
};

}  // namespace

std::string getCharaDetail(int index) {
    if (index < 1 || index > 61) return {};
    const auto text = stage::AssetFiles::read("fortune/animals.txt");
    if (!text) return {};
    size_t start = 0;
    // start may equal the size: after a final newline that position still counts as one last,
    // empty row.
    for (int line = 1; start <= text->size(); ++line) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        if (line == index) {
            std::string row = text->substr(start, end - start);
            // With CRLF line ends the row's last field would otherwise keep a stray carriage
            // return.
            if (!row.empty() && row.back() == '\r') row.pop_back();
            return row;
        }
        if (end == text->size()) break;
        start = end + 1;
    }
    return {};
}

std::string getLuckPlace(int index) {
    if (index < 1 || index > static_cast<int>(kPlaces.size())) return {};
    return std::string(kPlaces[static_cast<size_t>(index - 1)]);
}

// The index is not checked here; the panel's is already within 1..61. Index 7 gives
// "chara/chara_007.png".
std::string charaPicture(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "chara/chara_%03d.png", index);
    return name;
}

}  // namespace kiraru::scenes
