#include "scenes/home/screen/FoodCountdown.h"

#include <cstdio>

namespace kiraru::scenes {

std::string foodCountdownText(std::int64_t secondsLeft) {
    // A spoiled bun has left its slot before the countdown is drawn; never show a negative.
    std::int64_t left = secondsLeft < 0 ? 0 : secondsLeft;
    std::int64_t hours = 0;
    while (left >= 3600) {
        left -= 3600;
        ++hours;
    }
    const std::int64_t minutes = left / 60;
    const std::int64_t seconds = left % 60;
    char text[32];
    if ((hours >= 1 && hours <= 24) || (minutes >= 1 && minutes <= 59)) {
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes));
    } else {
        std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(seconds));
    }
    return text;
}

}  // namespace kiraru::scenes
