/*
 * Fills a base model from a settings file and animates it one frame at a time for the desktop
 * tools. load reads the settings first, then the model and its textures, and then the parts that
 * do not need a model, before applying layout and initial values. The play methods choose a motion
 * and remember it in a pointer that update uses to start it again. update computes the parameters,
 * and draw then shows the state it left.
 */
#include "puppet/desktop/PreviewModel.h"

#include <map>

#include "puppet/core/facade/PuppetModelOpenGL.h"
#include "puppet/core/motion/AMotion.h"
#include "puppet/core/util/UtDebug.h"
#include "puppet/framework/Framework.h"
#include "puppet/framework/IPlatformManager.h"
#include "puppet/framework/Matrix44.h"
#include "puppet/framework/ModelMatrix.h"
#include "puppet/framework/ModelSettingJson.h"
#include "puppet/framework/MotionManager.h"
#include "puppet/framework/Physics.h"
#include "puppet/framework/Pose.h"
#include "puppet/framework/TargetPoint.h"

namespace puppet::desktop {

using framework::Framework;
using framework::IPlatformManager;
using framework::MotionManager;

PreviewModel::PreviewModel() = default;

// The base destructor, which frees the stored motions, runs after this body, so only the motion
// loaded from a separate file and the settings are deleted here.
PreviewModel::~PreviewModel() {
    // The queue goes before the motion it plays.
    if (motionManager) motionManager->stopAllMotions();
    delete ownedMotion;
    delete setting;
}

bool PreviewModel::load(const std::string& settingsPath) {
    IPlatformManager* pm = Framework::getPlatformManager();
    if (!pm) return false;
    size_t slash = settingsPath.rfind('/');
    // The trailing slash is kept so file names can be appended directly: "models/a/x.json" gives
    // "models/a/", and a bare file name gives an empty directory, which means the working
    // directory.
    directory = slash == std::string::npos ? "" : settingsPath.substr(0, slash + 1);

    unsigned int size = 0;
    unsigned char* bytes = pm->loadBytes(settingsPath.c_str(), &size);
    delete setting;
    setting =
        framework::ModelSettingJson::fromBytes(reinterpret_cast<const char*>(bytes), int(size));
    if (!bytes) {
        delete setting;
        setting = nullptr;
        return false;
    }
    pm->releaseBytes(bytes);

    updating = true;
    initialized = false;
    std::string modelFile = setting->getModelFile();
    if (!modelFile.empty()) {
        loadModelData((directory + modelFile).c_str());
        // Textures are bound to the runtime model, so they are skipped when it failed to load;
        // expressions and motions below load regardless.
        if (hasModel()) {
            for (int i = 0; i < setting->getTextureNum(); ++i) {
                loadTexture(i, (directory + setting->getTextureFile(i)).c_str());
            }
        }
    }
    for (int i = 0; i < setting->getExpressionNum(); ++i) {
        loadExpression(setting->getExpressionName(i),
                       (directory + setting->getExpressionFile(i)).c_str());
    }
    // An empty name means the settings list no such file, and the load is skipped without a log
    // line.
    if (*setting->getPhysicsFile()) loadPhysics((directory + setting->getPhysicsFile()).c_str());
    if (*setting->getPoseFile()) loadPose((directory + setting->getPoseFile()).c_str());

    if (hasModel()) {
        std::map<std::string, float> layout;
        setting->getLayout(layout);
        // Adjusts the placement loadModelData has just set, so it must come after that call.
        modelMatrix->setupLayout(layout);
        for (int i = 0; i < setting->getInitParamNum(); ++i) {
            runtimeModel->setParamFloat(setting->getInitParamID(i), setting->getInitParamValue(i),
                                        1.0f);
        }
        for (int i = 0; i < setting->getInitPartsVisibleNum(); ++i) {
            runtimeModel->setPartsOpacity(setting->getInitPartsVisibleID(i),
                                          setting->getInitPartsVisibleValue(i));
        }
        // Saves the initial values as the baseline; without this the loadParam at the start of the
        // first update would bring back those saved before them.
        runtimeModel->saveParam();
        runtimeModel->setPremultipliedAlpha(true);
    }
    for (int k = 0; k < setting->getMotionGroupNum(); ++k) {
        std::string group = setting->getMotionGroupName(k);
        for (int i = 0; i < setting->getMotionNum(group.c_str()); ++i) {
            // Group "idle" with index 0 is stored as "idle_0", the key playGroupMotion builds
            // again to find it.
            loadMotion((group + "_" + std::to_string(i)).c_str(),
                       (directory + setting->getMotionFile(group.c_str(), i)).c_str());
        }
    }
    motionManager->stopAllMotions();
    updating = false;
    initialized = true;
    return hasModel();
}

bool PreviewModel::playGroupMotion(const std::string& group, int no) {
    puppet::AMotion* motion = getMotion(group + "_" + std::to_string(no));
    if (!motion) return false;
    // The map in the base class keeps ownership here, so ownedMotion is left alone.
    looping = motion;
    motionManager->setReservePriority(MotionManager::PRIORITY_FORCE);
    motionManager->startMotionPrio(motion, false, MotionManager::PRIORITY_FORCE);
    return true;
}

bool PreviewModel::playMotionFile(const std::string& path) {
    // A null name keeps the motion out of the base class's map, which makes this object its owner.
    // It is loaded before anything is stopped, so a bad path leaves the current motion playing.
    puppet::AMotion* motion = loadMotion(nullptr, path.c_str());
    if (!motion) return false;
    // The queue may still point at the previous ownedMotion, so it is emptied before that motion
    // is deleted.
    motionManager->stopAllMotions();
    delete ownedMotion;
    ownedMotion = looping = motion;
    motionManager->setReservePriority(MotionManager::PRIORITY_FORCE);
    motionManager->startMotionPrio(motion, false, MotionManager::PRIORITY_FORCE);
    return true;
}

void PreviewModel::restartIfFinished() {
    if (looping && motionManager->isFinished()) {
        // Restarts at idle priority, not the force priority of the first start.
        motionManager->startMotionPrio(looping, false, MotionManager::PRIORITY_IDLE);
    }
}

void PreviewModel::update(long long poseClockMSec) {
    // The drag target advances even without a model, so its position is current once one is
    // loaded.
    dragTarget->update();
    dragX = dragTarget->getX();
    dragY = dragTarget->getY();
    if (!runtimeModel) return;

    runtimeModel->loadParam();
    restartIfFinished();
    motionManager->updateParam(runtimeModel.get());
    // Only the motion's result is saved. Expressions, drag, physics and pose come afterwards and
    // are dropped by the next loadParam; saved as well, a full drag would add 30 to the head angle
    // every frame, giving 30, 60, 90.
    runtimeModel->saveParam();
    expressionManager->updateParam(runtimeModel.get());
    // The drag turns the head, body and eyes as the character does.
    runtimeModel->addToParamFloat("PARAM_ANGLE_X", dragX * 30, 1.0f);
    runtimeModel->addToParamFloat("PARAM_ANGLE_Y", dragY * 30, 1.0f);
    // The tilt needs drag on both axes: 0.5 and 0.5 give -7.5, while a purely horizontal or
    // vertical drag gives 0.
    runtimeModel->addToParamFloat("PARAM_ANGLE_Z", dragX * dragY * -30, 1.0f);
    runtimeModel->addToParamFloat("PARAM_BODY_ANGLE_X", dragX * 10, 1.0f);
    runtimeModel->addToParamFloat("PARAM_EYE_BALL_X", dragX, 1.0f);
    runtimeModel->addToParamFloat("PARAM_EYE_BALL_Y", dragY, 1.0f);
    // Physics runs after the drag has been added, so it works from this frame's head and body
    // angles.
    if (physics) physics->updateParam(runtimeModel.get());
    if (pose) pose->updateParam(runtimeModel.get(), poseClockMSec);
    runtimeModel->update();
}

void PreviewModel::draw(const framework::Matrix44& projection) {
    if (!hasModel()) return;
    auto* gl = dynamic_cast<PuppetModelOpenGL*>(runtimeModel.get());
    if (!gl) return;
    float out[16];
    framework::Matrix44::mul(projection.getArray(), modelMatrix->getArray(), out);
    gl->setMatrix(out);
    gl->draw();
}

}  // namespace puppet::desktop
