// The countdown under a bun and the banner animation, without a screen.

#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "scenes/home/screen/BannerAnimation.h"
#include "scenes/home/screen/FoodCountdown.h"

using kiraru::scenes::BannerAnimation;
using kiraru::scenes::foodCountdownText;

TEST(FoodCountdown, HoursAndMinutesThenSeconds) {
    struct Case {
        long long left;
        const char* text;
    };
    const Case cases[] = {
        {86400, "24:00"},
        {3 * 3600 + 5 * 60, "03:05"},
        {3900, "01:05"},
        {3600, "01:00"},
        {3599, "00:59"},
        {59 * 60, "00:59"},
        {60, "00:01"},
        {119, "00:01"},
        {59, "59"},
        {45, "45"},
        {5, "05"},
        {0, "00"},
        {-3, "00"},  // never negative
        // Beyond a day (a clock set back): more than 24 hours shows the minutes' rule only.
        {25 * 3600, "00"},
        {25 * 3600 + 120, "25:02"},
    };
    for (const Case& c : cases) EXPECT_EQ(foodCountdownText(c.left), c.text) << c.left;
}

namespace {
// The banner rule written out frame by frame, for the comparison.
struct Expected {
    int opacity = 0;
    float y = 0;
    bool flag = false;
    int held = 0;
};
}  // namespace

TEST(BannerAnimation, RisesHoldsFadesAndReturnsForBothBanners) {
    struct Case {
        BannerAnimation::Steps steps;
        int fadeIn, fadeOut, hold;
    };
    for (const Case c :
         {Case{BannerAnimation::kLevelUp, 10, 7, 15}, Case{BannerAnimation::kBonus, 7, 10, 45}}) {
        const float rh = 0.5f, base = 100;
        stage::Node banner;
        banner.setPosition(20, base);
        banner.setOpacity(0);
        BannerAnimation anim(c.steps);
        anim.attach(&banner, rh);
        anim.raise();
        Expected e{0, base, true, 0};
        int opaqueFrames = 0, frames = 0;
        float highest = base;
        for (; frames < 400 && (e.flag || e.opacity > 0); ++frames) {
            if (e.flag && e.opacity < 255) {
                e.opacity = std::min(e.opacity + c.fadeIn, 255);
                e.y += static_cast<float>(static_cast<int>((255 - e.opacity) * 0.1)) * rh;
            } else if (e.flag) {
                if (++e.held > c.hold) e.flag = false;
            } else {
                e.opacity = std::max(e.opacity - c.fadeOut, 0);
                if (e.opacity == 0) e.y = base;
            }
            anim.tick();
            ASSERT_EQ(banner.getOpacity(), e.opacity) << "frame " << frames;
            ASSERT_FLOAT_EQ(banner.getPositionY(), e.y) << "frame " << frames;
            opaqueFrames += banner.getOpacity() == 255;
            highest = std::max(highest, banner.getPositionY());
        }
        EXPECT_FALSE(anim.isRaised());
        EXPECT_EQ(banner.getPositionY(), base);
        // Opaque for the hold plus the frame that reached 255 and the one that cleared the flag.
        EXPECT_EQ(opaqueFrames, c.hold + 2);
        EXPECT_GT(highest, base + 100 * rh);
    }
}
