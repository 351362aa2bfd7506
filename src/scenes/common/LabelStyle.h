#pragma once
// One value for what the screens say of a label: font, size, colours, outline, shadow, letter
// spacing, anchor, scale, wrapping. A node list then reads like the screen's description:
//
//   auto label = makeLabel("たっぷすたーと！", {.size = 60, .outline = {kBrown, 6}, .scale = r});

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/text/TextStyle.h"
#include "engine/ui/Label.h"

namespace kiraru::scenes {

inline constexpr stage::Color4B kWhite{255, 255, 255, 255};
inline constexpr stage::Color4B kBrown{89, 42, 30, 255};  // the usual outline colour

struct Outline {
    stage::Color4B color = kBrown;
    float width = 0;
};

struct Shadow {
    stage::Color4B color{0, 0, 0, 255};
    stage::Size offset{2, -2};
};

struct LabelStyle {
    std::string font = "fonts/JKG-M_3.ttf";
    float size = 24;
    stage::Color4B color = kWhite;
    Outline outline;  // width 0: none
    std::optional<Shadow> shadow;
    float letterSpacing = 0;
    stage::Vec2 anchor{0.5f, 0.5f};
    float scale = 1;
    float maxLineWidth = 0;  // 0: no wrapping
    stage::TextAlign align = stage::TextAlign::Left;
};

std::unique_ptr<stage::Label> makeLabel(const std::string& text, const LabelStyle& style);
void applyLabelStyle(stage::Label& label, const LabelStyle& style);

}  // namespace kiraru::scenes
