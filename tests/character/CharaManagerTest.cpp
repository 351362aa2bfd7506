// The manager: which model file it loads for the saved character and costume, costume changes,
// and when it is created again after a release.
#include "CharaFixture.h"

namespace chara_test {
namespace {

using CharaManagerTest = CharaTest;

TEST(CharaModelFile, CostumeNumbersHaveTwoDigits) {
    EXPECT_EQ(CharaManager::modelFileName("kiraru", 3), "kiraru_03.model.json");
    EXPECT_EQ(CharaManager::modelFileName("kiraru", 10), "kiraru_10.model.json");
    EXPECT_EQ(CharaManager::modelFileName("sora", 1), "sora_01.model.json");
}

TEST_F(CharaManagerTest, LoadsTheSavedCostumeAndSwitchesBetweenTheTwo) {
    store->setInt("chara1_clothes_id", 2);
    start(kSmallW, kSmallH);
    frames(1);
    EXPECT_EQ(manager().getClothesIndex(), 2);
    EXPECT_EQ(model().getSettingFile(), "kiraru_02.model.json");
    EXPECT_EQ(model().getModelDirectory(), "characters/kiraru/");
    EXPECT_TRUE(model().hasModel());

    manager().nextClothes();  // 2 -> 1
    EXPECT_EQ(manager().getClothesIndex(), 1);
    EXPECT_EQ(model().getSettingFile(), "kiraru_01.model.json");
    EXPECT_EQ(store->getInt("chara1_clothes_id", 0), 1);
    manager().nextClothes();  // 1 -> 2
    EXPECT_EQ(manager().getClothesIndex(), 2);
    EXPECT_EQ(store->getInt("chara1_clothes_id", 0), 2);
    EXPECT_EQ(VoiceManager::getMotionClothType(), "/ws_motions/");
    manager().setClothes(1);
    EXPECT_EQ(model().getSettingFile(), "kiraru_01.model.json");
    frames(2);
    EXPECT_EQ(model().getPlayingPriority(), 1);  // idling in the new costume
}

TEST_F(CharaManagerTest, AMissingCostumeLeavesAModelThatIsNeitherDrawnNorHit) {
    start(kSmallW, kSmallH);
    manager().setClothes(7);
    EXPECT_EQ(model().getSettingFile(), "kiraru_07.model.json");
    EXPECT_FALSE(model().hasModel());
    frames(3);  // updates and draws nothing, without failing
    manager().onTap(0, 0.5f);
    EXPECT_TRUE(voicePlays().empty());
}

// A screen that released the manager while it fades out does not bring it back; the next
// screen's view does.
TEST_F(CharaManagerTest, ReleasedItComesBackWithTheNextViewOnly) {
    start(kSmallW, kSmallH);
    frames(2);
    ASSERT_NE(CharaManager::peekInstance(), nullptr);
    homeView->delToucheEvent();
    CharaManager::releaseInstance();
    auto next = stage::Scene::create();
    next->addChild(PhotoView::createDrawNode());
    director->replaceScene(std::move(next), 0.2f);
    homeView = nullptr;
    frames(1);  // both scenes draw during the cross-fade
    EXPECT_NE(CharaManager::peekInstance(), nullptr);
    EXPECT_EQ(manager().getModel()->getSettingFile(), "kiraru_01.model.json");

    CharaManager::releaseInstance();
    frames(20);  // the photo view entered before this release: nobody brings it back
    EXPECT_EQ(CharaManager::peekInstance(), nullptr);
}

}  // namespace
}  // namespace chara_test
