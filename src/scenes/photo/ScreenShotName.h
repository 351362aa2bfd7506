#pragma once
// The capture's file name: "ScreenShot" + "20" + (year - 2000) + month + day + hour + minute +
// second + ".png", every number in plain decimal without zero padding, in local time. So
// 2026-01-05 09:03:07 gives ScreenShot202615937.png, and two captures within one second write
// the same file.

#include <cstdint>
#include <string>

namespace kiraru::scenes {

std::string screenShotFileName(std::int64_t unixTime);

}  // namespace kiraru::scenes
