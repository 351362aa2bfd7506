/*
 * Splits a Unix time into local calendar fields and joins them into the capture's file name.
 */
#include "scenes/photo/ScreenShotName.h"

#include <ctime>

namespace kiraru::scenes {

std::string screenShotFileName(std::int64_t unixTime) {
    const auto t = static_cast<std::time_t>(unixTime);
    std::tm local{};
    ::localtime_r(&t, &local);
    // tm_year counts from 1900, so 126 gives 2026 and "26" follows the fixed "20".
    const int year = local.tm_year + 1900;
    return "ScreenShot" + std::string("20") + std::to_string(year - 2000) +
           std::to_string(local.tm_mon + 1) + std::to_string(local.tm_mday) +
           std::to_string(local.tm_hour) + std::to_string(local.tm_min) +
           std::to_string(local.tm_sec) + ".png";
}

}  // namespace kiraru::scenes
