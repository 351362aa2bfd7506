#pragma once
// The fortune's texts: the animal rows (content: fortune/animals.txt, line N = animal N) and
// the sixty lucky places.

#include <string>

namespace kiraru::scenes {

// Animal N's row "name,scientific name,taxonomy,genus species"; "" outside 1..61 or when the
// content file is missing.
std::string getCharaDetail(int index);
// Lucky place 1..60; "" for any other index.
std::string getLuckPlace(int index);
// "chara/chara_019.png" for animal 19.
std::string charaPicture(int index);

}  // namespace kiraru::scenes
