/*
 * Reads the shared photo screen's state into one JSON object for the scenario driver, changing
 * nothing on the screen.
 */
#include "scenes/photo/PhotoDebug.h"

#include "base/json/JsonOut.h"
#include "engine/core/Sprite.h"
#include "scenes/photo/ModalLayer.h"
#include "scenes/photo/SecondScene.h"

std::string photoStateJson() {
    kiraru::json::Writer j(kiraru::json::Writer::Options{{}, 6});
    j.beginObject().field("ok", true);
    SecondScene* scene = SecondScene::sharedScene();
    // Without a photo screen the object ends after this field, so a reader must check it before
    // expecting the others.
    j.field("shown", scene != nullptr);
    if (scene) {
        const stage::Sprite* bg = scene->getBackground();
        j.key("background").beginObject();
        j.field("image", bg->getImagePath());
        j.field("rotation", static_cast<double>(bg->getRotation()));
        j.field("scale", static_cast<double>(bg->getScale()));
        j.field("width", static_cast<double>(bg->getContentSize().width));
        j.field("height", static_cast<double>(bg->getContentSize().height));
        j.endObject();
        j.field("screenshot", scene->getScreenshotPath());
        j.field("flash_up", scene->getFlashUp());
        j.field("flash_down", scene->getFlashDown());
        j.field("flash_opacity", static_cast<int>(scene->getFlash()->getOpacity()));
        // True while a child tagged 200 hangs on the screen, so it stays true until a scheduled
        // removal has run.
        j.field("panel", scene->getChildByTag(ModalLayer::kTag) != nullptr);
    }
    j.endObject();
    return j.str();
}
