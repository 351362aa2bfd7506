/*
 * Loads a character from its settings file and, each frame, layers motion, expression, gaze, sway,
 * physics and pose onto the runtime's parameters before the meshes are rebuilt. Motion starts
 * claim a priority in reserve and then hand over to play, which queues the motion or gives the
 * claim back. The base parameters are kept here as well as in the runtime, so they can be written
 * again after each restore. Values are saved right after the motion step; what later steps add
 * lasts for one frame only.
 */
#include "character/CharaModel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

#include "data/VoiceManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Director.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Log.h"
#include "engine/system/Random.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/facade/PuppetModelOpenGL.h"
#include "puppet/core/motion/AMotion.h"
#include "puppet/core/util/UtSystem.h"
#include "puppet/framework/Matrix44.h"
#include "puppet/framework/ModelMatrix.h"
#include "puppet/framework/ModelSettingJson.h"
#include "puppet/framework/MotionManager.h"
#include "puppet/framework/Physics.h"
#include "puppet/framework/Pose.h"
#include "puppet/framework/TargetPoint.h"

using puppet::framework::Matrix44;
using puppet::framework::ModelSetting;
using puppet::framework::ModelSettingJson;
using puppet::framework::MotionManager;

namespace {

constexpr int kMotionFadeMSec = 800;
constexpr double kPi = 3.14159;  // the sway's own constant: its periods are tuned to it
constexpr int kMaxVoiceDraws = 5;
constexpr int kVoiceKindHeadTap = 6;
constexpr int kVoiceKindRandom = 5;

constexpr const char* kParamAngleX = "PARAM_ANGLE_X";
constexpr const char* kParamAngleY = "PARAM_ANGLE_Y";
constexpr const char* kParamAngleZ = "PARAM_ANGLE_Z";
constexpr const char* kParamBodyAngleX = "PARAM_BODY_ANGLE_X";
constexpr const char* kParamBodyAngleZ = "PARAM_BODY_ANGLE_Z";
constexpr const char* kParamEyeBallX = "PARAM_EYE_BALL_X";
constexpr const char* kParamEyeBallY = "PARAM_EYE_BALL_Y";
constexpr const char* kParamTailAngle = "PARAM_TAIL_ANGLE";
constexpr const char* kParamBreath = "PARAM_BREATH";
constexpr const char* kParamSpin = "PARAM_SPIN";
constexpr const char* kParamSize = "PARAM_SIZE";
constexpr const char* kParamMoveX = "PARAM_MOVE_X";
constexpr const char* kParamMoveY = "PARAM_MOVE_Y";

std::optional<std::string> readAsset(const std::string& path) {
    stage::Director* director = stage::Director::getInstance();
    if (!director) return std::nullopt;
    return director->getFileUtils().getContents(path);
}

bool csvMood() {
    stage::SettingsStore* s = stage::SettingsStore::current();
    return s && s->getBool("csv_mood", false);
}

// Without a settings store the sentinel comes back, which turns off the repeat check in
// startRandomMotionChecked.
int previousVoice() {
    stage::SettingsStore* s = stage::SettingsStore::current();
    return s ? s->getInt("pre_motion_id", CharaModel::kNoPreviousVoice)
             : CharaModel::kNoPreviousVoice;
}

void savePreviousVoice(int id) {
    if (stage::SettingsStore* s = stage::SettingsStore::current()) s->setInt("pre_motion_id", id);
}

// T is 2 * pi * seconds, so period is in seconds: with 6.5345 the wave repeats about every 6.5 s.
float wave(double amplitude, double T, double period) {
    return static_cast<float>(amplitude * std::sin(T / period));
}

}  // namespace

CharaModel::CharaModel() {
    debugLog = true;
}

CharaModel::~CharaModel() {
    stage::logDebug("delete model");
    // The queue goes first: its entries may play motions stored in the base model.
    if (motionManager) motionManager->stopAllMotions();
    delete modelSetting;
}

void CharaModel::load(const char* dir, const char* file) {
    modelDirectory = dir;
    settingFile = file;
    stage::logDebug("create model : %s", file);
    std::optional<std::string> bytes = readAsset(modelDirectory + file);
    if (!bytes) stage::logWarning("chara: cannot read %s%s", dir, file);
    // A failed read is only logged. An empty setting still goes through init, so later code has a
    // modelSetting to ask.
    init(bytes ? ModelSettingJson::fromBytes(bytes->data(), static_cast<int>(bytes->size()))
               : new ModelSettingJson(nullptr));
}

// The setting must not be null, and must not be the one already held, because that one is deleted
// before the new pointer is stored. The model data loads first, since textures, layout and initial
// values all need the runtime model.
void CharaModel::init(ModelSetting* setting) {
    updating = true;
    initialized = false;
    delete modelSetting;
    modelSetting = setting;

    const std::string modelFile = modelSetting->getModelFile();
    if (!modelFile.empty()) {
        loadModelData((modelDirectory + modelFile).c_str());
        // Textures need the runtime model to bind to.
        if (runtimeModel) {
            for (int i = 0; i < modelSetting->getTextureNum(); ++i)
                loadTexture(i, (modelDirectory + modelSetting->getTextureFile(i)).c_str());
        }
    }
    for (int i = 0; i < modelSetting->getExpressionNum(); ++i) {
        loadExpression(modelSetting->getExpressionName(i),
                       (modelDirectory + modelSetting->getExpressionFile(i)).c_str());
    }
    // An empty name means the character has no such file, so only the first character is tested;
    // the same goes for the pose.
    if (*modelSetting->getPhysicsFile())
        loadPhysics((modelDirectory + modelSetting->getPhysicsFile()).c_str());
    if (*modelSetting->getPoseFile())
        loadPose((modelDirectory + modelSetting->getPoseFile()).c_str());

    if (hasModel()) {
        std::map<std::string, float> layout;
        modelSetting->getLayout(layout);
        modelMatrix->setupLayout(layout);
        // Comes before the file's initial values, so here a file value for one of the four base
        // parameters wins. update() then writes the base values over it.
        resetBaseModel();
        for (int i = 0; i < modelSetting->getInitParamNum(); ++i) {
            runtimeModel->setParamFloat(modelSetting->getInitParamID(i),
                                        modelSetting->getInitParamValue(i), 1.0f);
        }
        for (int i = 0; i < modelSetting->getInitPartsVisibleNum(); ++i) {
            runtimeModel->setPartsOpacity(modelSetting->getInitPartsVisibleID(i),
                                          modelSetting->getInitPartsVisibleValue(i));
        }
        // update() starts each frame from the saved values, so the initial parameters have to be
        // saved here or the first frame would lose them.
        runtimeModel->saveParam();
        runtimeModel->setPremultipliedAlpha(true);
    }
    for (int k = 0; k < modelSetting->getMotionGroupNum(); ++k)
        preloadMotionGroup(modelSetting->getMotionGroupName(k));
    motionManager->stopAllMotions();
    playingMotion.clear();
    updating = false;
    initialized = true;
}

void CharaModel::preloadMotionGroup(const char* group) {
    if (!group) return;
    const int n = modelSetting->getMotionNum(group);
    for (int i = 0; i < n; ++i) {
        // The same key startMotion builds: entry 0 of group idle is stored as idle_0. If the two
        // forms drifted apart, the preloaded motions would no longer be found.
        const std::string name = std::string(group) + "_" + std::to_string(i);
        loadMotion(name.c_str(), (modelDirectory + modelSetting->getMotionFile(group, i)).c_str());
    }
}

// A forced motion takes the reservation without asking and cannot be refused; for other priorities
// the motion manager decides. After a true result the caller must either start a motion or give
// the reservation back.
bool CharaModel::reserve(int priority) {
    if (priority == MotionManager::PRIORITY_FORCE) {
        motionManager->setReservePriority(priority);
        return true;
    }
    if (!motionManager->reserveMotion(priority)) {
        stage::logDebug("can't start motion.\n");
        return false;
    }
    return true;
}

int CharaModel::play(puppet::AMotion* motion, bool autoDelete, int priority,
                     const std::string& file) {
    if (!motion) {
        // Nothing could be read: give the reservation back so later motions can start.
        if (motionManager->getReservePriority() == priority) motionManager->setReservePriority(0);
        return -1;
    }
    // Set at each start, also on preloaded motions, so fade times they held before do not last.
    motion->setFadeIn(kMotionFadeMSec);
    motion->setFadeOut(kMotionFadeMSec);
    playingMotion = file;
    return motionManager->startMotionPrio(motion, autoDelete, priority);
}

int CharaModel::startMotion(const char* group, int no, int priority) {
    // The claim comes before any loading, so a refused request costs no file read and plays no
    // sound.
    if (!modelSetting || !reserve(priority)) return -1;
    const std::string file = modelSetting->getMotionFile(group, no);
    const std::string name = std::string(group) + "_" + std::to_string(no);
    const std::string path = modelDirectory + file;
    puppet::AMotion* motion = getMotion(name);
    // A preloaded motion stays with the base model and may be played again, so the queue must not
    // delete it. One read just for this start is handed to the queue to delete.
    bool autoDelete = false;
    if (!motion) {
        motion = loadMotion(nullptr, path.c_str());
        autoDelete = true;
    }
    stage::logDebug("start motion ( %s : %s )", file.c_str(), name.c_str());
    // The sound belongs to the motion: when the motion could not be read, it stays silent too.
    if (motion) {
        const std::string sound = modelSetting->getMotionSound(group, no);
        if (!sound.empty()) {
            if (stage::AudioOutput* audio = stage::AudioOutput::current())
                audio->playEffect(modelDirectory + sound, false, 1.0f, 0.0f, 1.0f);
        }
    }
    return play(motion, autoDelete, priority, path);
}

int CharaModel::startRandomMotion(const char* group, int priority) {
    if (!modelSetting) return -1;
    const int n = modelSetting->getMotionNum(group);
    // An empty group leaves before a number is drawn from zero choices and before a priority is
    // claimed.
    if (n == 0) return -1;
    return startMotion(group, stage::Random::shared().drawMod(n), priority);
}

int CharaModel::startRandomMotionChecked(const char* group, int priority) {
    // Leaves before reserve is called, because startMotion makes the claim itself on this path.
    if (!csvMood()) return startRandomMotion(group, priority);
    if (!reserve(priority)) return -1;

    // Compares the text, not the pointers. Any group other than tap_head, such as tap_body, gets
    // the random kind.
    const int kind = std::string_view(group) == "tap_head" ? kVoiceKindHeadTap : kVoiceKindRandom;
    const int previous = previousVoice();
    int id = VoiceManager::getVoiceIdTypeRandom(kind);
    // Counts the first draw, so at most five are made. With 12 as the previous voice, draws of 12,
    // 12, 7 stop at 7, while five draws of 12 keep 12; the limit ends the loop even when only one
    // voice qualifies.
    for (int draws = 1; previous != kNoPreviousVoice && id == previous && draws < kMaxVoiceDraws;
         ++draws) {
        id = VoiceManager::getVoiceIdTypeRandom(kind);
    }
    savePreviousVoice(id);
    // No voice qualified. The claim is dropped here because play, which would give it back, is not
    // reached.
    if (id < 1) {
        motionManager->setReservePriority(0);
        return -1;
    }

    // No separators are added between the parts, so any slash after the character name has to come
    // from the clothing part or the motion name.
    const std::string path = "characters/" + VoiceManager::getCharaName() +
                             VoiceManager::getMotionClothType() + VoiceManager::getMotion(id);
    // Has the form of the keys preloadMotionGroup stores, for a group named 5: voice 12 looks up
    // 5_12. The path is read only when that key is missing.
    puppet::AMotion* motion = getMotion("5_" + std::to_string(id));
    bool autoDelete = false;
    if (!motion) {
        motion = loadMotion(nullptr, path.c_str());
        autoDelete = true;
    }
    // Settled before the voice is played, so a motion that cannot be read leaves no voice without
    // movement. Calling play with null returns the reservation and gives -1.
    if (!motion) {
        return play(nullptr, false, priority, path);
    }
    // The result decides only about the voice; the motion starts either way.
    if (VoiceManager::setStatusMotionPlayed(id)) VoiceManager::playVoiceId(id);
    VoiceManager::delaySnoozCanceller();
    stage::logDebug("start motion ( %s )", path.c_str());
    return play(motion, autoDelete, priority, path);
}

int CharaModel::getPlayingPriority() const {
    return motionManager ? motionManager->getCurrentPriority() : 0;
}

// Uses runtimeModel unchecked, so callers test it first.
void CharaModel::applyBaseParams() {
    runtimeModel->setParamFloat(kParamSpin, baseRotate, 1.0f);
    runtimeModel->setParamFloat(kParamSize, baseScale, 1.0f);
    runtimeModel->setParamFloat(kParamMoveX, baseMoveX, 1.0f);
    runtimeModel->setParamFloat(kParamMoveY, baseMoveY, 1.0f);
}

void CharaModel::update() {
    dragTarget->update();
    dragX = dragTarget->getX();
    dragY = dragTarget->getY();
    if (!runtimeModel) return;
    puppet::APuppetModel* model = runtimeModel.get();

    // Takes back the gaze and sway added in the last frame. Without it those additions would pile
    // up from frame to frame.
    model->loadParam();
    applyBaseParams();
    // A new idle motion is only queued here. Its first updateParam comes in the next frame,
    // through the other branch.
    if (motionManager->isFinished()) {
        playingMotion.clear();
        startRandomMotion("idle", MotionManager::PRIORITY_IDLE);
    } else {
        motionManager->updateParam(model);
        // The motion may have ended in this very step; clearing the name now keeps
        // getPlayingMotion() from reporting it for another frame.
        if (motionManager->isFinished()) playingMotion.clear();
    }
    // The dividing line of the frame: what stands here is the start of the next frame, and what
    // follows is temporary. Moving a gaze or sway step above it would make that step accumulate.
    model->saveParam();
    expressionManager->updateParam(model);

    // A drag point of (0.5, 0.5) asks for 15 on both head angles, 5 on the body and -7.5 on the
    // head's tilt. The tilt is a product, so it stays 0 while the drag is purely horizontal or
    // vertical.
    model->addToParamFloat(kParamAngleX, dragX * 30, 1.0f);
    model->addToParamFloat(kParamAngleY, dragY * 30, 1.0f);
    model->addToParamFloat(kParamAngleZ, dragX * dragY * -30, 1.0f);
    model->addToParamFloat(kParamBodyAngleX, dragX * 10, 1.0f);
    model->addToParamFloat(kParamEyeBallX, dragX, 1.0f);
    model->addToParamFloat(kParamEyeBallY, dragY, 1.0f);

    const double t =
        static_cast<double>(puppet::UtSystem::getUserTimeMSec() - startTimeMSec) / 1000.0;
    const double T = 2 * t * kPi;
    // The periods all differ, from about 3.5 to 15.5 s, so head and body drift against each other
    // and do not sway in step.
    model->addToParamFloat(kParamAngleX, wave(8, T, 6.5345), 0.5f);
    model->addToParamFloat(kParamAngleY, wave(5, T, 3.5345), 0.5f);
    model->addToParamFloat(kParamAngleZ, wave(7, T, 5.5345), 0.5f);
    model->addToParamFloat(kParamBodyAngleX, wave(4, T, 15.5345), 0.5f);
    model->addToParamFloat(kParamBodyAngleZ, wave(4, T, 12.5345), 0.5f);
    const double s = std::sin(T / 3.2345);
    model->addToParamFloat(kParamTailAngle, static_cast<float>(0.1 * s), 0.1f);
    // Set, not added, so breath ignores what the motion wrote: s from -1 to 1 maps to 0 to 1. The
    // tail uses the same s and moves in time with the breath.
    model->setParamFloat(kParamBreath, static_cast<float>(0.5 + 0.5 * s), 1.0f);

    // Runs after gaze and sway, so that it works on this frame's final angles. The mesh rebuild
    // comes last, to take in physics and pose as well.
    if (physics) physics->updateParam(model);
    // The pose fades on the same clock as the motions.
    if (pose) pose->updateParam(model, puppet::UtSystem::getUserTimeMSec());
    model->update();
}

void CharaModel::draw(const Matrix44& projection) {
    if (!hasModel()) return;
    float out[16];
    Matrix44::mul(projection.getArray(), modelMatrix->getArray(), out);
    // The matrix can only be set on the OpenGL runtime type; with another type this overload draws
    // nothing.
    if (auto* gl = dynamic_cast<puppet::PuppetModelOpenGL*>(runtimeModel.get())) {
        gl->setMatrix(out);
        gl->draw();
    }
}

void CharaModel::draw() {
    if (hasModel()) runtimeModel->draw();
}

bool CharaModel::hitTest(const char* areaName, float x, float y) {
    if (alpha < 1 || !modelSetting) return false;
    const int n = modelSetting->getHitAreasNum();
    for (int i = 0; i < n; ++i) {
        // The first area with this name settles the answer, and a later one with the same name is
        // not tested. A name the settings file lacks counts as no hit.
        if (std::string_view(modelSetting->getHitAreaName(i)) == areaName)
            return hitTestSimple(modelSetting->getHitAreaID(i), x, y);
    }
    return false;
}

void CharaModel::setBaseRotate(float delta) {
    const float v = baseRotate + delta;
    // Past either end the angle restarts near the other end and the excess is dropped: 350 + 20
    // gives 1, and 5 - 10 gives 359. Exactly 360 and exactly 0 are kept.
    baseRotate = v > 360 ? 1 : v;
    if (baseRotate < 0) baseRotate = 359;
    if (runtimeModel) runtimeModel->setParamFloat(kParamSpin, baseRotate, 1.0f);
}

void CharaModel::setBaseScale(float delta) {
    // Movement beyond the limit is not remembered: 8 + 5 stops at 10, and a following -1 gives 9
    // at once.
    baseScale = std::clamp(baseScale + delta, -kScaleLimit, kScaleLimit);
    if (runtimeModel) runtimeModel->setParamFloat(kParamSize, baseScale, 1.0f);
}

void CharaModel::setBaseMove(float dx, float dy) {
    // Each axis is limited on its own, so a drag that has reached the side can still move the
    // character up or down.
    baseMoveX = std::clamp(baseMoveX + dx, -kMoveLimit, kMoveLimit);
    baseMoveY = std::clamp(baseMoveY + dy, -kMoveLimit, kMoveLimit);
    if (runtimeModel) {
        runtimeModel->setParamFloat(kParamMoveX, baseMoveX, 1.0f);
        runtimeModel->setParamFloat(kParamMoveY, baseMoveY, 1.0f);
    }
}

void CharaModel::resetBaseModel() {
    baseRotate = baseScale = baseMoveX = baseMoveY = 0;
    // Without a runtime model only the fields are cleared; update() writes them once a model
    // exists.
    if (runtimeModel) applyBaseParams();
}
