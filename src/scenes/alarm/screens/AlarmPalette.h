#pragma once
// The colours and fonts both alarm screens draw with.

#include "engine/core/Math.h"

namespace alarm_screens {

inline constexpr stage::Color4B kOrange{243, 152, 0, 255};
inline constexpr stage::Color4B kRed{233, 83, 33, 255};
inline constexpr stage::Color4B kTitleOutline{205, 177, 37, 255};
inline constexpr stage::Color3B kGray{166, 166, 166};
inline constexpr const char* kClockFont = "fonts/Changa-Medium.ttf";

}  // namespace alarm_screens
