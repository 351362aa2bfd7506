#pragma once
// The text under a bun: how long until it spoils. Whole hours and minutes ("01:05", "24:00")
// while at least a minute is left, the seconds alone ("59") in the last minute.

#include <cstdint>
#include <string>

namespace kiraru::scenes {

std::string foodCountdownText(std::int64_t secondsLeft);

}  // namespace kiraru::scenes
