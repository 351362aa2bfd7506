/*
 * Writes small particle plists and their texture into the test's asset folder, loads them through
 * ParticleSystemNode and lets the director run a fixed number of frames. Frames stand for time, 60
 * to the second, so the emission length and the particle lifespan decide what each check may
 * expect. One test looks at where the particles are drawn, the other at when a node with
 * auto-removal leaves the scene and is destroyed.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "UiFixture.h"
#include "engine/driver/ScenarioDriver.h"
#include "engine/ui/ParticleSystemNode.h"

namespace ui_test {
namespace {

class ParticleNodeTest : public UiTest {
  protected:
    // A designer file: white particles shot upwards, emitting for `duration` seconds.
    std::string plist(const std::string& name, float duration) {
        std::filesystem::create_directories(assets / "particle");
        const std::string rel = "particle/" + name + ".plist";
        std::ofstream(assets / rel)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
               "<key>emitterType</key><real>0</real>\n"
               "<key>duration</key><real>"
            << duration
            << "</real>\n"
               "<key>maxParticles</key><integer>200</integer>\n"
               "<key>angle</key><real>90</real><key>angleVariance</key><real>20</real>\n"
               "<key>speed</key><real>100</real>\n"
               "<key>particleLifespan</key><real>0.5</real>\n"
               "<key>startParticleSize</key><real>12</real>\n"
               "<key>finishParticleSize</key><real>12</real>\n"
               "<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>1</real>\n"
               "<key>startColorBlue</key><real>1</real><key>startColorAlpha</key><real>1</real>\n"
               "<key>finishColorRed</key><real>1</real><key>finishColorGreen</key><real>1</real>"
               "\n<key>finishColorBlue</key><real>1</real><key>finishColorAlpha</key><real>1</real>"
               "\n<key>blendFuncSource</key><integer>1</integer>\n"
               "<key>blendFuncDestination</key><integer>771</integer>\n"
               "<key>textureFileName</key><string>dot.png</string>\n"
               "</dict></plist>\n";
        // The texture beside the file: an opaque white square.
        image::Image img{8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)};
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function returns a
        // string.
        EXPECT_TRUE(image::savePng((assets / "particle" / "dot.png").string(), img));
        return rel;
    }
};

TEST_F(ParticleNodeTest, LoadedFileEmitsAndDrawsAtTheNodeScaled) {
    // A black backdrop behind the particles, so that white pixels can come only from them.
    root->addChild(LayerColor::create({0, 0, 0, 255}), -1);
    // A duration of -1 is the format's way to say that emission does not end, so particles are
    // still being born at frame 30.
    auto made = ParticleSystemNode::create(plist("fountain", -1));
    ASSERT_TRUE(made->loaded());
    made->setPosition(160, 100);
    made->setScale(2);
    ParticleSystemNode* node = root->addChild(std::move(made));
    frames(30);
    EXPECT_GT(node->system().count(), 20);
    const Pixels px = pixels();
    // Upwards from (160, 100), up to 100 points a second for half a second, twice the size.
    const int near = px.count(100, 100, 220, 220, {255, 255, 255, 255});
    EXPECT_GT(near, 500);
    EXPECT_EQ(px.count(0, 0, 320, 90, {255, 255, 255, 255}), 0);
    // The highest centre is 100 + 2 * 100 * 0.5 = 200, and half of a 24-point particle adds 12, so
    // nothing white gets near 240.
    EXPECT_EQ(px.count(0, 240, 320, 480, {255, 255, 255, 255}), 0);
    // The dump names the file the effect came from.
    EXPECT_NE(driver::ScenarioDriver::dumpNode(*node).find("\"image\":\"particle/fountain.plist\""),
              std::string::npos);
}

TEST_F(ParticleNodeTest, FinishedSystemsRemoveThemselves) {
    bool gone = false;
    // Reports its own destruction, since p dangles once the node has removed itself. It is built
    // from the loaded config because create() would make a plain ParticleSystemNode.
    struct Probe : ParticleSystemNode {
        using ParticleSystemNode::ParticleSystemNode;
        bool* flag = nullptr;
        ~Probe() override { *flag = true; }
    };
    auto config = ParticleConfig::load(plist("burst", 0.1f));
    ASSERT_TRUE(config);
    auto probe = std::make_unique<Probe>(*config);
    probe->flag = &gone;
    probe->setAutoRemoveOnFinish(true);
    Probe* p = root->addChild(std::move(probe));
    frames(6);
    EXPECT_GT(p->system().count(), 0);
    frames(24);  // 0.5 s in: the last particles (born by 0.1 s) live 0.5 s
    EXPECT_FALSE(gone);
    // 46 frames are about 0.77 s, past the 0.6 s at which the last particle dies.
    frames(16);
    EXPECT_TRUE(gone);
    EXPECT_EQ(root->getChildrenCount(), 0u);

    // A missing or broken file gives an empty node that leaves at once when auto-removing.
    std::ofstream(assets / "particle" / "broken.plist") << "<plist><array/></plist>";
    for (const char* file : {"particle/missing.plist", "particle/broken.plist"}) {
        // create() returns a node even for these files, not null; loaded() tells the failure.
        auto empty = ParticleSystemNode::create(file);
        EXPECT_FALSE(empty->loaded()) << file;
        empty->setAutoRemoveOnFinish(true);
        root->addChild(std::move(empty));
        frames(1);
        EXPECT_EQ(root->getChildrenCount(), 0u) << file;
    }
}

}  // namespace
}  // namespace ui_test
