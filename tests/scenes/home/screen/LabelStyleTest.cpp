// What the dump cannot show of the home screen's and the fortune panel's labels: font, size,
// colours, outline, shadow, letter spacing and scale, each as the layout gives it. Both are
// built on a headless director at the design size.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../../SceneTestSupport.h"
#include "app/constants/Constants.h"
#include "character/CharaManager.h"
#include "data/VoiceManager.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Sprite.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/system/AssetFiles.h"
#include "engine/ui/Label.h"
#include "scenes/home/fortune/ModalFortuneTellingLayer.h"
#include "scenes/home/screen/SampleScene.h"

namespace {

constexpr double kW = 640, kH = 1136, r = kW / 1242, top = kH - 120 * r;
using C = stage::Rgba8;
constexpr C kBrown{89, 42, 30, 255}, kWhite{255, 255, 255, 255}, kOchre{148, 119, 40, 255},
    kAmber{243, 152, 0, 255}, kRedOrange{233, 83, 33, 255}, kOrange{234, 85, 32, 255};

// Builds the world in which scenes can be created without a window. The context is declared before
// the director, which is built on it, so it is also destroyed after it. Without headless GL the
// director stays null, and the tests check that before creating anything.
struct Stage : SceneWorld {
    std::unique_ptr<stage::gl::HeadlessContext> context =
        stage::gl::HeadlessContext::create(320, 568);
    std::unique_ptr<stage::Director> director;
    Stage() {
        stage::AssetFiles::setRoot(KIRARU_ASSET_DIR);
        if (!context) return;
        director = std::make_unique<stage::Director>(*context);
        director->getFileUtils().setSearchPaths({std::string(KIRARU_ASSET_DIR)});
        director->setDesignResolutionSize(640, 1136, stage::ResolutionPolicy::ShowAll);
    }
    ~Stage() {
        // The director goes first and the character manager's instance after it; the context
        // follows when the members are destroyed.
        director.reset();
        CharaManager::releaseInstance();
    }
};

// The expected style of one label, as a positional row. x and y serve to find the label, the rest
// is compared; the outline colour counts only when the outline has a width.
struct Want {
    double x, y;
    std::string font;
    float size;
    C color, outline;
    float outlineWidth, spacing, scale;
    bool shadow = false;
};

// Looks through direct children only and returns the first label within 0.01 of the point, or
// null. Position is the key because the texts vary with time and data.
const stage::Label* labelAt(const stage::Node& parent, double x, double y) {
    for (const auto& c : parent.getChildren()) {
        const auto* l = dynamic_cast<const stage::Label*>(c.get());
        if (l && std::abs(l->getPositionX() - x) < 0.01 && std::abs(l->getPositionY() - y) < 0.01)
            return l;
    }
    return nullptr;
}

// The ASSERT for a missing label leaves just this function, so the caller goes on with the
// remaining rows.
void check(const stage::Node& parent, const Want& w) {
    SCOPED_TRACE(std::to_string(w.x) + ", " + std::to_string(w.y));
    const stage::Label* l = labelAt(parent, w.x, w.y);
    ASSERT_NE(l, nullptr);
    const stage::TextStyle& s = l->getStyle();
    EXPECT_EQ(s.font, w.font);
    EXPECT_EQ(s.size, w.size);
    EXPECT_EQ(s.color, w.color);
    EXPECT_EQ(s.outlineWidth, w.outlineWidth);
    if (w.outlineWidth > 0) {
        EXPECT_EQ(s.outlineColor, w.outline);
    }
    EXPECT_EQ(s.letterSpacing, w.spacing);
    // Scales are float products, so they are compared with a tolerance; sizes and spacings are
    // plain numbers and must match exactly.
    EXPECT_NEAR(l->getScaleX(), w.scale, 1e-5);
    EXPECT_EQ(s.shadow, w.shadow);
    if (w.shadow) {
        EXPECT_EQ(s.shadowColor, (C{0, 0, 0, 50}));
        EXPECT_EQ(s.shadowOffsetX, 4);
        EXPECT_EQ(s.shadowOffsetY, -4);
    }
}

}  // namespace

TEST(HomeLabels, FontsColoursOutlinesShadowsAndScales) {
    TzScope tz("UTC");
    Stage st;
    if (!st.director) GTEST_SKIP() << "no headless GL";
    VoiceManager::csvImport();
    auto scene = SampleScene::createScene();
    // The screen itself is the scene's first child, and the labels are direct children of it.
    const stage::Node& home = *scene->getChildren().front();
    const std::string changa = "fonts/Changa-Medium.ttf";
    // C is the clock's centre here and hides the colour type of the same name, so the rows of this
    // test use the named colours.
    const double plateX = 120 * r * r, plateY = top - 350 * r, C = 0.72 * kW;
    // The date and clock labels are drawn at twice the layout scale, the others at the plain one.
    const float fr = static_cast<float>(r), r2 = 2 * fr;
    std::vector<Want> want = {
        {157 * r, top - 80 * r, changa, 52, kWhite, kBrown, 8, 14, fr},
        {plateX + 320 * r, plateY + 35 * r, changa, 60, kRedOrange, kWhite, 8, 10, fr},
        {plateX + 315 * r, plateY - 25 * r, "fonts/MMCedar.ttf", 30, kWhite, kBrown, 6, 10, fr},
        {430 * r, 350 * r, changa, 32, kOchre, kWhite, 4, 0, r2, true},
        {C - 144 * r, 350 * r, changa, 60, kAmber, kWhite, 6, 0, r2, true},
        {C - 72 * r, 350 * r, changa, 60, kRedOrange, kWhite, 6, 0, r2, true},
        {C, 350 * r, changa, 60, kOchre, kWhite, 6, 0, r2, true},
        {C + 72 * r, 350 * r, changa, 60, kAmber, kWhite, 6, 0, r2, true},
        {C + 144 * r, 350 * r, changa, 60, kRedOrange, kWhite, 6, 0, r2, true},
        {C + 202 * r, 327 * r, changa, 28, kOchre, kWhite, 4, 0, r2, true},
        {C + 237 * r, 327 * r, changa, 28, kAmber, kWhite, 4, 0, r2, true},
        {C + 272 * r, 327 * r, changa, 28, kRedOrange, kWhite, 4, 0, r2, true},
    };
    // Left origin of the bun grid, chosen so that the fifth column lands 120 layout units from the
    // right edge: xb + 900 r = 640 - 61.8, about 578.2.
    const double xb = kW - 120 * r - 900 * r;
    for (int k = 1; k <= 10; ++k) {
        // Slots 6 to 10 reuse the columns of 1 to 5, 130 layout units lower: slot 6 stands right
        // below slot 1.
        const double x = (k <= 5 ? k : k - 5) * 180 * r + xb, y = k >= 6 ? top - 130 * r : top;
        want.push_back({x + 4, y - 50 * r, changa, 30, kOrange, kWhite, 6, 14, fr});
    }
    for (const Want& w : want) check(home, w);
}

// Creates the panel once for each of the eight colours, in a fresh world with a stored draw, and
// checks the fixed labels and the one that names the lucky colour. A last panel gets a colour
// outside the table.
TEST(FortuneLabels, FontsColoursAndTheLightColoursShadow) {
    TzScope tz("UTC");
    const std::string maru = "fonts/hiraginoMaru5ProW4.otf";
    const double s = kW / 1242, px = kW / 2, py = kH / 2;
    for (int color = 0; color < 8; ++color) {
        SCOPED_TRACE("colour " + std::to_string(color));
        Stage st;
        if (!st.director) GTEST_SKIP() << "no headless GL";
        st.set("fortune_updated_date", 99991231);  // keeps the stored draw
        st.set("fortune_chara_index", 19);
        st.set("lucky_place", 14);
        st.set("lucky_color", color);
        auto panel = ModalFortuneTellingLayer::create();
        double bh = 0;
        std::vector<const stage::Label*> atP;
        for (const auto& c : panel->getChildren()) {
            // The label heights are fractions of the scaled background picture, so its height has
            // to be known before any of them can be looked up.
            if (const auto* sprite = dynamic_cast<const stage::Sprite*>(c.get());
                sprite && sprite->getImagePath() == "img/fortune_bga.png")
                bh = sprite->getContentSize().height * s;
            const auto* l = dynamic_cast<const stage::Label*>(c.get());
            if (l && std::abs(l->getPositionX() - px) < 0.01 &&
                std::abs(l->getPositionY() - py) < 0.01)
                atP.push_back(l);
        }
        ASSERT_GT(bh, 0);
        ASSERT_EQ(atP.size(), 2u);
        for (const stage::Label* l : atP) {
            EXPECT_EQ(l->getStyle().font, maru);
            EXPECT_EQ(l->getStyle().size, 50);
            EXPECT_EQ(l->getStyle().outlineWidth, 6);
            EXPECT_EQ(l->getStyle().outlineColor, kWhite);
            EXPECT_NEAR(l->getScaleX(), s, 1e-5);
        }
        EXPECT_EQ(atP[0]->getStyle().color, kBrown);      // the brackets
        EXPECT_EQ(atP[1]->getStyle().color, kRedOrange);  // the name
        const float fs = static_cast<float>(s);
        for (double dy : {-0.062, -0.1, -0.133})
            check(*panel, {px - 250 * s, py + dy * bh, maru, 35, kBrown, {}, 0, 0, fs});
        check(*panel, {px - 235 * s, py - 0.325 * bh, maru, 40, kBrown, {}, 0, 0, fs});

        const stage::Label* lucky = labelAt(*panel, px + 227 * s, py - 0.325 * bh);
        ASSERT_NE(lucky, nullptr);
        const auto& want = kiraru::kLuckyColors[size_t(color)];
        EXPECT_EQ(lucky->getStyle().color, (C{want.r, want.g, want.b, want.a}));
        EXPECT_EQ(lucky->getString(), kiraru::kLuckyColorNames[size_t(color)]);
        // Colours 1, 2 and 5 are the light ones, which get a grey shadow; for the other five the
        // shadow must be off.
        const bool light = color == 1 || color == 2 || color == 5;
        EXPECT_EQ(lucky->getStyle().shadow, light);
        if (light) {
            EXPECT_EQ(lucky->getStyle().shadowColor, (C{166, 166, 166, 255}));
            EXPECT_EQ(lucky->getStyle().shadowOffsetX, 1);
            EXPECT_EQ(lucky->getStyle().shadowOffsetY, -1);
        }
        EXPECT_NEAR(lucky->getScaleX(), s, 1e-5);
    }
    // Outside the table: no text, and transparent.
    Stage st;
    st.set("fortune_updated_date", 99991231);
    // The first index past the eight colours, 0 to 7.
    st.set("lucky_color", 8);
    auto panel = ModalFortuneTellingLayer::create();
    double bh = 0;
    for (const auto& c : panel->getChildren()) {
        if (const auto* sprite = dynamic_cast<const stage::Sprite*>(c.get());
            sprite && sprite->getImagePath() == "img/fortune_bga.png")
            bh = sprite->getContentSize().height * s;
    }
    const stage::Label* lucky = labelAt(*panel, px + 227 * s, py - 0.325 * bh);
    ASSERT_NE(lucky, nullptr);
    EXPECT_EQ(lucky->getString(), "");
    EXPECT_EQ(lucky->getStyle().color.a, 0);
}
