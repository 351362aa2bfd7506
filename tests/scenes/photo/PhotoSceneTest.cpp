// The photo screen through the real app, headless: its nodes where the layout formulas put
// them, the background's quarter turns, the turn buttons and the gestures on the character,
// the capture with its flash, and the share panel's hand-over to the desktop host (saving into
// the Pictures folder, the share page through a stand-in browser opener, and the error text).

#include <gtest/gtest.h>

#include <set>

#include "engine/image/Image.h"
#include "photo/LiveApp.h"
#include "scenes/photo/ScreenShotName.h"
#include "support/TempDir.h"

namespace {

using namespace phototest;
using kiraru::test::TempDir;

constexpr long long kClock = 1798185600;  // 2026-12-25 08:00:00 UTC

// The share panel's four buttons: 700 x 140 scaled by s in a menu at (W/2, H/2), stacked top
// to bottom 80 apart around it; the back button alone in a menu at (W/2, H/4).
float shareButtonY(int index) {
    const float h = 140 * kS, total = 4 * h + 3 * 80;
    return kH / 2 + total / 2 - h / 2 - static_cast<float>(index) * (h + 80);
}
constexpr float kBackY = kH * 0.25f;
constexpr const char* kErrorText =
    "投稿に失敗しました。\nSNSアプリがインストールされているか\n確認してください。";

struct PhotoFixture : ::testing::Test {
    TempDir dir{"photo-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    fs::path home = dir.path / "home";
    fs::path data = dir.path / "data";
    fs::path bin = dir.path / "bin";
    fs::path pictures = dir.path / "my pictures";
    fs::path log = dir.path / "app.log";

    void SetUp() override {
        fs::create_directories(home / ".config");
        fs::create_directories(bin);
        importVoices(data.string());
        // The user's Pictures folder, named the way xdg-user-dirs writes it.
        std::ofstream(home / ".config/user-dirs.dirs")
            << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"" << pictures.string()
            << "\"\n";
    }
    void TearDown() override {
        // Every run ends cleanly (no error, no sanitizer report).
        for (auto& app : apps) EXPECT_EQ(app->finish(), 0);
        if (HasFailure()) std::cerr << "--- app log:\n" << readFile(log) << "---\n";
    }

    // The app on `firstScreen`, its window the design size, the clock pinned; ended by TearDown.
    LiveApp* start(const std::string& path, const std::string& firstScreen = "photo") {
        apps.push_back(std::make_unique<LiveApp>(data.string(), photoEnv(home, path), log.string(),
                                                 firstScreen));
        LiveApp* app = apps.back().get();
        EXPECT_TRUE(app->send("size 640 1136").IsObject());
        app->send("clock " + std::to_string(kClock));
        app->send("wait 0.1");
        return app;
    }
    LiveApp* start() { return start(bin.string()); }
    std::vector<std::unique_ptr<LiveApp>> apps;

    // The opener the share buttons start: records its arguments, one per line.
    fs::path standInOpener() {
        const fs::path record = dir.path / "opened.txt";
        writeScript(bin / "xdg-open", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                          record.string() + "'; done\n");
        return record;
    }

    std::vector<fs::path> savedPictures() const {
        std::vector<fs::path> files;
        if (!fs::exists(pictures / "Kiraru")) return files;
        for (const auto& e : fs::directory_iterator(pictures / "Kiraru")) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Camera, then frames until the share panel is open.
    void captureAndOpenPanel(LiveApp& app) {
        app.tapDesign(kW / 2, kU);
        app.send("wait 1");
        ASSERT_TRUE(app.send("photo")["panel"].GetBool());
    }
};

// The photo screen's layer in a dump.
const rapidjson::Value& screenLayer(const rapidjson::Document& dump) {
    return dump["scene"]["children"][0];
}

// Every node of a dump, depth first.
void collect(const rapidjson::Value& node, std::vector<const rapidjson::Value*>& out) {
    out.push_back(&node);
    if (node.HasMember("children"))
        for (const auto& c : node["children"].GetArray()) collect(c, out);
}

const rapidjson::Value* nodeWithText(const rapidjson::Document& dump, const std::string& text) {
    return kiraru::test::findNode(dump["scene"], "text", text);
}

TEST_F(PhotoFixture, NodesSitWhereTheLayoutPutsThem) {
    auto app = start();
    EXPECT_STREQ(app->send("screen")["screen"].GetString(), "Photo Scene");
    const auto dump = app->send("dump");
    const auto& layer = screenLayer(dump);
    ASSERT_STREQ(layer["type"].GetString(), "SecondScene");

    const auto& bg = layer["children"][0];
    EXPECT_EQ(bg["tag"].GetInt(), 101);
    EXPECT_STREQ(bg["image"].GetString(), "img/1001_bg_board.png");
    EXPECT_FLOAT_EQ(bg["position"][0].GetFloat(), kW / 2);
    EXPECT_FLOAT_EQ(bg["position"][1].GetFloat(), kH / 2);
    EXPECT_EQ(bg["z"].GetInt(), 0);

    struct Control {
        const char* image;
        float x, y;
        float size;  // on screen: image size times its scale (turned buttons keep a square)
    };
    const Control controls[] = {
        {"img/06_back.png", kU, kU, 176},
        {"img/09_file.png", kW - kU, kU, 100},
        {"img/02_camera.png", kW / 2, kU, 100},
        {"img/11_rotateBg.png", kW / 2 - 100, kU - 5, 72},
        {"img/11_rotateBg.png", kW / 2 + 100, kU - 5, 72},
        {"img/10_rotateR.png", kW - kU, kH - 80, 176 * kS},
        {"img/10_rotateL.png", kU, kH - 80, 176 * kS},
    };
    std::vector<const rapidjson::Value*> menus;
    for (const auto& c : layer["children"].GetArray()) {
        if (std::string(c["type"].GetString()) == "Menu") menus.push_back(&c);
    }
    ASSERT_EQ(menus.size(), 7u) << "one menu per control";
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(controls[i].image);
        const auto& menu = *menus[i];
        EXPECT_EQ(menu["z"].GetInt(), 2);
        ASSERT_EQ(menu["children"].Size(), 1u);
        const auto& item = menu["children"][0];
        EXPECT_STREQ(item["image"].GetString(), controls[i].image);
        EXPECT_NEAR(item["position"][0].GetFloat(), controls[i].x, 0.01);
        EXPECT_NEAR(item["position"][1].GetFloat(), controls[i].y, 0.01);
        EXPECT_NEAR(item["bbox"][2].GetFloat(), controls[i].size, 0.01);
    }
    // The photo view at z 1 and the flash, white and transparent, over the whole screen.
    bool view = false, flash = false;
    for (const auto& c : layer["children"].GetArray()) {
        const std::string type = c["type"].GetString();
        if (type == "PhotoView") view = c["z"].GetInt() == 1;
        if (type == "Sprite" && !c.HasMember("image")) {
            flash = c["opacity"].GetInt() == 0 && c["bbox"][2].GetFloat() == kW &&
                    c["bbox"][3].GetFloat() == kH;
        }
    }
    EXPECT_TRUE(view);
    EXPECT_TRUE(flash);
    EXPECT_EQ(app->send("listeners")["ok"].GetBool(), true);
}

TEST_F(PhotoFixture, HomeCameraOpensItAndBackReturnsWithTheCharacterRebuilt) {
    LiveApp& app = *start(bin.string(), "home");
    app.send("wait 0.4");
    const int homeListeners = app.send("listeners")["count"].GetInt();
    const auto homeDump = app.send("dump");
    const auto* camera =
        kiraru::test::findNode(homeDump["scene"], "image", "img/sample_scene_btn_camera.png");
    ASSERT_NE(camera, nullptr);
    const float cx = (*camera)["bbox"][0].GetFloat() + (*camera)["bbox"][2].GetFloat() / 2;
    const float cy = (*camera)["bbox"][1].GetFloat() + (*camera)["bbox"][3].GetFloat() / 2;
    app.tapDesign(cx, cy);
    app.send("wait 0.5");
    EXPECT_STREQ(app.send("screen")["screen"].GetString(), "Photo Scene");
    EXPECT_STREQ(app.send("chara")["model"].GetString(), "kiraru_01.model.json");
    app.tapDesign(kU, kU);  // back
    app.send("wait 0.5");
    EXPECT_STREQ(app.send("screen")["screen"].GetString(), "Main Scene");
    EXPECT_FALSE(app.send("photo")["shown"].GetBool());
    EXPECT_EQ(app.send("listeners")["count"].GetInt(), homeListeners)
        << "the photo view's touch listener is gone";
}

TEST_F(PhotoFixture, BackgroundTurnsInQuarterTurnsWithinZeroTo360) {
    struct Sequence {
        float buttonX;  // the "right" button turns by -90, the "left" by +90
        std::vector<int> rotations;
    };
    const Sequence sequences[] = {
        {kW / 2 - 100, {270, 180, 90, 0, 270}},
        {kW / 2 + 100, {90, 180, 270, 360, 90}},
    };
    for (const auto& seq : sequences) {
        auto app = start();
        for (int expected : seq.rotations) {
            app->tapDesign(seq.buttonX, kU - 5);
            app->send("wait 0.0167");
            const auto state = app->send("photo");
            EXPECT_EQ(state["background"]["rotation"].GetInt(), expected);
            // The board is lower than the screen: its scale stays 1.
            EXPECT_FLOAT_EQ(state["background"]["scale"].GetFloat(), 1.0f);
        }
    }
}

TEST_F(PhotoFixture, TurnButtonsStepTheSpinWhileHeldAndLeftWinsOverRight) {
    auto spinAfter = [&](const std::vector<std::string>& downs) {
        auto app = start();
        for (const auto& d : downs) app->send(d);
        app->send("wait 0.5");  // 30 frames held
        return app->send("chara")["params"]["PARAM_SPIN"].GetDouble();
    };
    const std::string left = "down 0 " + std::to_string(kU) + " 80";
    const std::string right = "down 1 " + std::to_string(kW - kU) + " 80";
    // One degree a frame: left from 0 wraps to 359 and goes down, right goes up.
    EXPECT_NEAR(spinAfter({left}), 330, 1);
    EXPECT_NEAR(spinAfter({right}), 30, 1);
    EXPECT_NEAR(spinAfter({left, right}), 330, 1);
}

TEST_F(PhotoFixture, OneFingerMovesAndTwoFingersScaleTheCharacterWithinTheirLimits) {
    auto app = start();
    auto param = [&](const char* id) { return app->send("chara")["params"][id].GetDouble(); };
    // Five moves right and up (window y falls): 0.4 each on both axes, whatever the distance.
    app->send("down 0 300 600");
    for (int i = 1; i <= 5; ++i) {
        app->send("move 0 " + std::to_string(300 + i) + " " + std::to_string(600 - 3 * i));
        app->send("wait 0.0167");
    }
    EXPECT_NEAR(param("PARAM_MOVE_X"), 2.0, 1e-4);
    EXPECT_NEAR(param("PARAM_MOVE_Y"), 2.0, 1e-4);
    // A long drag left stops at -30.
    for (int i = 1; i <= 90; ++i) {
        app->send("move 0 " + std::to_string(305 - i) + " 585");
        app->send("wait 0.0167");
    }
    app->send("up 0 215 585");
    EXPECT_NEAR(param("PARAM_MOVE_X"), -30, 1e-4);

    // Spreading two fingers 10 points a move: +0.2 whenever the distance rounded to tens grows.
    app->send("down 0 100 600");
    app->send("down 1 200 600");
    for (int i = 1; i <= 5; ++i) {
        app->send("move 1 " + std::to_string(200 + 10 * i) + " 600");
        app->send("wait 0.0167");
    }
    EXPECT_NEAR(param("PARAM_SIZE"), 1.0, 1e-4);
    // After a pinch one finger moves nothing until the next touch starts.
    app->send("up 1 250 600");
    app->send("move 0 90 590");
    app->send("wait 0.0167");
    EXPECT_NEAR(param("PARAM_MOVE_X"), -30, 1e-4);
    app->send("up 0 90 590");
    // Spreading far stops the size at 10.
    app->send("down 0 20 600");
    app->send("down 1 40 600");
    for (int i = 1; i <= 60; ++i) {
        app->send("move 1 " + std::to_string(40 + 10 * i) + " 600");
        app->send("wait 0.0167");
    }
    EXPECT_NEAR(param("PARAM_SIZE"), 10, 1e-4);
}

TEST(ScreenShotName, PlainDigitsInLocalTime) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(kiraru::scenes::screenShotFileName(1767603787), "ScreenShot202615937.png");
    EXPECT_EQ(kiraru::scenes::screenShotFileName(1798761598), "ScreenShot20261231235958.png");
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    EXPECT_EQ(kiraru::scenes::screenShotFileName(1798761598), "ScreenShot20271185958.png");
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(PhotoFixture, CaptureHidesTheControlsFlashesAndOpensTheSharePanel) {
    auto app = start();
    const std::string before = (dir.path / "before.png").string();
    app->send("shot " + before);
    app->tapDesign(kW / 2, kU);
    // Frame by frame: the capture, 8 rising flash ticks, 43 falling ones, then the panel.
    std::vector<int> opacity;
    std::vector<bool> panel, controls;
    for (int frame = 0; frame < 60; ++frame) {
        app->send("wait 0.0167");
        const auto state = app->send("photo");
        opacity.push_back(state["flash_opacity"].GetInt());
        panel.push_back(state["panel"].GetBool());
        const auto dump = app->send("dump");
        controls.push_back(screenLayer(dump)["children"][3]["visible"].GetBool());
    }
    const auto first = std::find(opacity.begin(), opacity.end(), 32) - opacity.begin();
    ASSERT_LT(first, 3) << "the flash starts right after the capture";
    const std::vector<int> rising(opacity.begin() + first, opacity.begin() + first + 8);
    EXPECT_EQ(rising, (std::vector<int>{32, 64, 96, 128, 160, 192, 224, 255}));
    for (int k = 1; k <= 42; ++k) EXPECT_EQ(opacity[first + 7 + k], 254 - 6 * k) << k;
    EXPECT_EQ(opacity[first + 7 + 43], 0);
    EXPECT_FALSE(panel[first + 7 + 43]);
    EXPECT_TRUE(panel[first + 7 + 44]);
    for (auto f = 0; f < first + 7 + 44; ++f) EXPECT_FALSE(controls[f]) << "frame " << f;
    EXPECT_TRUE(controls[first + 7 + 44]);

    // The file: the screen's name for the pinned second, in the data (writable) folder, the
    // window's size, the controls not in it.
    const std::string name = kiraru::scenes::screenShotFileName(kClock);
    const auto state = app->send("photo");
    EXPECT_EQ(std::string(state["screenshot"].GetString()), (data / name).string());
    std::string error;
    const auto shotImage = stage::image::loadPng((data / name).string(), &error);
    ASSERT_FALSE(shotImage.empty()) << error;
    EXPECT_EQ(shotImage.width, 640);
    EXPECT_EQ(shotImage.height, 1136);
    const auto beforeImage = stage::image::loadPng(before);
    auto at = [](const stage::image::Image& img, float x, float y) {
        const size_t i = (static_cast<size_t>(kH - y) * img.width + static_cast<size_t>(x)) * 4;
        return std::array<int, 3>{img.pixels[i], img.pixels[i + 1], img.pixels[i + 2]};
    };
    // The camera button's middle: its orange plate on screen, the board in the capture.
    const auto shown = at(beforeImage, kW / 2 + 30, kU), captured = at(shotImage, kW / 2 + 30, kU);
    EXPECT_GT(std::abs(shown[2] - captured[2]), 60) << "camera button left in the capture";
    const auto backShown = at(beforeImage, kU, kU), backCaptured = at(shotImage, kU, kU);
    EXPECT_GT(std::abs(backShown[2] - backCaptured[2]), 60) << "back button left in the capture";

    // The panel: its texts, in menu order, at the stacked positions.
    const auto dump = app->send("dump");
    const char* texts[] = {"twitterに投稿", "Facebookに投稿", "LINEに投稿", "投稿しない"};
    std::vector<const rapidjson::Value*> all;
    collect(dump["scene"], all);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(texts[i]);
        const rapidjson::Value* button = nullptr;
        for (const auto* n : all) {
            if (std::string((*n)["type"].GetString()) != "MenuItemImage" ||
                !n->HasMember("children"))
                continue;
            for (const auto& c : (*n)["children"].GetArray())
                if (c.HasMember("text") && std::string(c["text"].GetString()) == texts[i])
                    button = n;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_NEAR((*button)["bbox"][1].GetFloat() + (*button)["bbox"][3].GetFloat() / 2,
                    shareButtonY(i), 0.05);
        EXPECT_NEAR((*button)["bbox"][0].GetFloat() + (*button)["bbox"][2].GetFloat() / 2, kW / 2,
                    0.05);
    }
    const auto* errorText = nodeWithText(dump, kErrorText);
    ASSERT_NE(errorText, nullptr);
    EXPECT_FALSE((*errorText)["visible"].GetBool());

    // The panel swallows touches: the camera under it does nothing, a drag moves no one.
    app->tapDesign(kW / 2, kU);
    app->send("wait 0.1");
    EXPECT_EQ(app->send("photo")["flash_opacity"].GetInt(), 0);
    app->send("down 0 300 600");
    for (int i = 1; i <= 3; ++i) {
        app->send("move 0 " + std::to_string(300 + 10 * i) + " 600");
        app->send("wait 0.0167");
    }
    app->send("up 0 330 600");
    EXPECT_EQ(app->send("chara")["params"]["PARAM_MOVE_X"].GetDouble(), 0);
}

TEST_F(PhotoFixture, AFailedCaptureBringsTheControlsBackWithoutFlashOrPanel) {
    // A folder where the capture's file should go: the write fails.
    fs::create_directories(data / kiraru::scenes::screenShotFileName(kClock));
    auto app = start();
    app->tapDesign(kW / 2, kU);
    app->send("wait 0.0167");
    app->send("wait 0.0167");
    const auto dump = app->send("dump");
    for (const auto& c : screenLayer(dump)["children"].GetArray()) {
        if (std::string(c["type"].GetString()) == "Menu") {
            EXPECT_TRUE(c["visible"].GetBool());
        }
    }
    app->send("wait 1");
    const auto state = app->send("photo");
    EXPECT_EQ(state["flash_opacity"].GetInt(), 0);
    EXPECT_EQ(state["flash_up"].GetInt(), 0);
    EXPECT_FALSE(state["panel"].GetBool());
    EXPECT_STREQ(state["screenshot"].GetString(), "");
    EXPECT_NE(readFile(log).find("capture: cannot write"), std::string::npos);
}

TEST_F(PhotoFixture, TwoCapturesInOneSecondShareTheFileAndSavingKeepsBoth) {
    auto app = start();
    captureAndOpenPanel(*app);
    app->tapDesign(kW / 2, shareButtonY(3));  // 投稿しない
    app->send("wait 0.0334");
    EXPECT_FALSE(app->send("photo")["panel"].GetBool());
    app->send("clock " + std::to_string(kClock));  // still the same second
    captureAndOpenPanel(*app);
    app->tapDesign(kW / 2, shareButtonY(3));
    app->send("wait 0.0334");
    EXPECT_FALSE(app->send("photo")["panel"].GetBool());

    std::set<std::string> shots;
    for (const auto& e : fs::directory_iterator(data)) {
        if (e.path().filename().string().rfind("ScreenShot", 0) == 0)
            shots.insert(e.path().filename().string());
    }
    EXPECT_EQ(shots, std::set<std::string>{kiraru::scenes::screenShotFileName(kClock)});

    // Both saves are in the Pictures folder, whole, under dated names (both made in the
    // same second); the second did not replace the first.
    const auto saved = savedPictures();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].filename(), "Kiraru 2026-12-25 08.00.01 (2).png");
    EXPECT_EQ(saved[1].filename(), "Kiraru 2026-12-25 08.00.01.png");
    EXPECT_EQ(readFile(saved[0]), readFile(data / kiraru::scenes::screenShotFileName(kClock)));
    for (const auto& p : saved) EXPECT_FALSE(stage::image::loadPng(p.string()).empty());
}

TEST_F(PhotoFixture, TwitterOpensTheSharePageWithTheEncodedTextAndSavesThePicture) {
    const fs::path record = standInOpener();
    auto app = start();
    captureAndOpenPanel(*app);
    app->tapDesign(kW / 2, shareButtonY(0));
    app->send("wait 0.0334");
    EXPECT_FALSE(app->send("photo")["panel"].GetBool());
    for (int i = 0; i < 100 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(
        readFile(record),
        "https://twitter.com/intent/tweet?text="
        "%E3%82%AD%E3%83%A9%E3%83%AB%E3%81%A8%E3%81%84%E3%81%A3%E3%81%97%E3%82%87%E3%81%AB\n");
    EXPECT_EQ(savedPictures().size(), 1u);
}

TEST_F(PhotoFixture, WithoutAnOpenerTheErrorTextShowsAndBackRemovesThePanel) {
    auto app = start();  // bin holds no xdg-open, and PATH is only bin
    captureAndOpenPanel(*app);
    app->tapDesign(kW / 2, shareButtonY(1));  // Facebook
    app->send("wait 0.0167");
    auto dump = app->send("dump");
    const auto* error = nodeWithText(dump, kErrorText);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE((*error)["visible"].GetBool());
    EXPECT_NEAR((*error)["position"][0].GetFloat(), kW / 2, 0.01);
    EXPECT_NEAR((*error)["position"][1].GetFloat(), kH / 2, 0.01);
    EXPECT_EQ((*error)["z"].GetInt(), 9000);
    for (const char* text : {"twitterに投稿", "Facebookに投稿", "LINEに投稿", "投稿しない"}) {
        std::vector<const rapidjson::Value*> all;
        collect(dump["scene"], all);
        for (const auto* n : all) {
            if (!n->HasMember("children")) continue;
            for (const auto& c : (*n)["children"].GetArray()) {
                if (c.HasMember("text") && std::string(c["text"].GetString()) == text) {
                    EXPECT_FALSE((*n)["visible"].GetBool()) << text;
                }
            }
        }
    }
    const auto* back = nodeWithText(dump, "もどる");
    ASSERT_NE(back, nullptr);
    app->tapDesign(kW / 2, kBackY);
    app->send("wait 0.0167");
    EXPECT_FALSE(app->send("photo")["panel"].GetBool());
    EXPECT_TRUE(app->running());
}

}  // namespace
