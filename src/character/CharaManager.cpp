/*
 * Starts and stops the puppet runtime around a single lazily made manager, swaps the model it
 * holds and drives that model once per frame. Gesture deltas wait in the pending fields until
 * onUpdate applies and clears them, while drags and taps reach the model at once. Loading and
 * updating both set the user clock first, since the model's timing reads it. Costume changes and a
 * rebuilt GL context both go through changeChara, which deletes the old model before it makes the
 * new one.
 */
#include "character/CharaManager.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "character/CharaModel.h"
#include "character/PlatformManager.h"
#include "data/VoiceManager.h"
#include "engine/core/Director.h"
#include "engine/system/Log.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/gl/DrawParam_OpenGLES2.h"
#include "puppet/core/gl/DrawProfileGL.h"
#include "puppet/core/util/UtSystem.h"
#include "puppet/framework/Framework.h"
#include "puppet/framework/Matrix44.h"
#include "puppet/framework/TargetPoint.h"

namespace {

CharaManager* g_instance = nullptr;
// Also counts releases that found no instance, and is never set back.
unsigned g_releases = 0;

// The user clock starts here rather than at 0, which the drag target reads as "never set".
constexpr long long kClockStartMSec = 1000000;

// The trailing space is part of the search, so a longer extension name that begins with this text
// does not match.
constexpr const char* kFramebufferFetch = "GL_NV_shader_framebuffer_fetch ";

void syncUserClock() {
    puppet::UtSystem::setUserTimeMSec(CharaManager::frameClockMSec());
}

}  // namespace

CharaManager* CharaManager::getInstance() {
    if (!g_instance) g_instance = new CharaManager();
    return g_instance;
}

CharaManager* CharaManager::peekInstance() {
    return g_instance;
}

void CharaManager::releaseInstance() {
    ++g_releases;
    delete g_instance;
    g_instance = nullptr;
}

unsigned CharaManager::getReleaseCount() {
    return g_releases;
}

long long CharaManager::frameClockMSec() {
    const stage::Director* director = stage::Director::getInstance();
    const double seconds = director ? director->getTotalTime() : 0.0;
    // Rounds the total time, not each frame's step, so rounding errors do not add up: frames of
    // 1/60 s land at 17, 33 and 50 ms after the start value. Without a director the clock stands
    // at that start value.
    return kClockStartMSec + std::llround(seconds * 1000.0);
}

// Needs a current GL context for the extension query. g_instance is still null while this runs, so
// code reached from here must not call getInstance(), which would build a second manager.
CharaManager::CharaManager() {
    puppet::Puppet::init();
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions && std::strstr(extensions, kFramebufferFetch))
        puppet::DrawParam_OpenGLES2::setExtShaderMode(true, true);
    platformManager = new PlatformManager();
    puppet::framework::Framework::setPlatformManager(platformManager);
    // A new director restarts the frame clock; the drag target must not see time run back.
    puppet::framework::TargetPoint::resetSharedTime();
    syncUserClock();

    // Read back from VoiceManager, so changeChara sees the same character and skips the CSV
    // import.
    charaIndex = VoiceManager::getCharaId();
    clothesIndex = VoiceManager::getClothesId(charaIndex);
    changeChara();
    resetModel();
}

CharaManager::~CharaManager() {
    // Models go before the runtime they were built on, and the framework lets go of the platform
    // manager before it is deleted, so no dangling pointer stays registered.
    releaseModel();
    puppet::Puppet::dispose();
    puppet::framework::Framework::setPlatformManager(nullptr);
    delete platformManager;
    puppet::UtSystem::resetUserTimeMSec();
}

std::string CharaManager::modelFileName(const std::string& charaName, int clothes) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", clothes);
    return charaName + "_" + digits + ".model.json";
}

void CharaManager::changeChara() {
    stage::logDebug("model index  == %d", charaIndex);
    stage::logDebug("clothes ndex == %d", clothesIndex);
    // The voice table is imported again only when the character changes; a new costume alone keeps
    // it. The name read further down depends on this having run.
    if (VoiceManager::getCharaId() != charaIndex) {
        VoiceManager::setCharaId(charaIndex);
        VoiceManager::csvImport();
    }
    VoiceManager::setClothesId(charaIndex, clothesIndex);
    releaseModel();
    syncUserClock();
    auto* model = new CharaModel();
    // Listed before load, so the manager owns the model and getModel() returns it even when its
    // settings file cannot be read.
    models.push_back(model);
    const std::string name = VoiceManager::getCharaName();
    const std::string dir = "characters/" + name + "/";
    model->load(dir.c_str(), modelFileName(name, clothesIndex).c_str());
}

void CharaManager::setClothes(int clothes) {
    clothesIndex = clothes;
    changeChara();
}

void CharaManager::nextClothes() {
    // An index outside the pair also lands in it: 3 becomes 2 and 4 becomes 1.
    clothesIndex = clothesIndex % 2 + 1;
    changeChara();
}

void CharaManager::reinit() {
    puppet::DrawParam_OpenGLES2::reloadShader();
    changeChara();
}

void CharaManager::releaseModel() {
    for (CharaModel* model : models) delete model;
    models.clear();
}

void CharaManager::resetModel() {
    pendingRotate = pendingScale = pendingMoveX = pendingMoveY = 0;
    for (CharaModel* model : models) model->resetBaseModel();
}

void CharaManager::onUpdate() {
    syncUserClock();
    puppet::DrawProfileGL::preDraw();
    puppet::framework::Matrix44 projection;
    const stage::Director* director = stage::Director::getInstance();
    const stage::Size design = director ? director->getWinSize() : stage::Size{1, 1};
    // Makes a model unit equally long both ways. At 1000 x 500 one unit is 500 pixels across, and
    // up it is 2 * 250 = 500. The 1 x 1 fallback keeps the division defined.
    projection.scale(1, design.width / design.height);
    for (CharaModel* model : models) {
        // Applied before update(), which writes the base parameters again after restoring the
        // saved ones, so a gesture shows in this same frame.
        if (pendingRotate != 0) model->setBaseRotate(pendingRotate);
        if (pendingScale != 0) model->setBaseScale(pendingScale);
        if (pendingMoveX != 0 || pendingMoveY != 0) model->setBaseMove(pendingMoveX, pendingMoveY);
        model->update();
        model->draw(projection);
    }
    puppet::DrawProfileGL::postDraw();
    pendingRotate = pendingScale = pendingMoveX = pendingMoveY = 0;
}

void CharaManager::onDrag(float x, float y) {
    for (CharaModel* model : models) model->setDrag(x, y);
}

void CharaManager::onTap(float x, float y) {
    stage::logDebug("tapEvent");
    for (CharaModel* model : models) {
        // The head is asked first, so a point inside both areas counts as a head tap.
        if (model->hitTest("head", x, y)) {
            stage::logDebug("head");
            model->startRandomMotionChecked("tap_head", 2);
        } else if (model->hitTest("body", x, y)) {
            stage::logDebug("body");
            model->startRandomMotionChecked("tap_body", 2);
        }
    }
}
