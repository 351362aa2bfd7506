#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace puppet {
class AMotion;
class APuppetModel;
}  // namespace puppet

namespace puppet::framework {

class EyeBlink;
class ModelMatrix;
class MotionManager;
class Physics;
class Pose;
class TargetPoint;
class TextureDesc;

// A displayable model: the runtime model with its textures, motions, expressions, physics,
// pose, eye blink, drag target and model matrix, loaded through the registered platform
// manager (Framework). Subclasses decide what happens each frame.
//
// Failures are quiet: a file that cannot be read or parsed leaves its part out (no motion,
// expression, physics or pose is stored) and logs one line through the platform manager. A
// model file that fails to load leaves no runtime model and no model matrix; hasModel() is
// then false and the model is neither drawn nor hit.
class BaseModel {
  public:
    // Needs a started runtime (the motion managers live in its memory).
    BaseModel();
    virtual ~BaseModel();
    BaseModel(const BaseModel&) = delete;
    BaseModel& operator=(const BaseModel&) = delete;

    virtual void setDrag(float x, float y);
    virtual void setAccel(float x, float y, float z);
    virtual void releaseTextures();
    virtual void releaseMotions();
    virtual void releaseExpressions();
    virtual bool isInitialized() { return initialized; }
    virtual void setInitialized(bool v) { initialized = v; }
    virtual bool isUpdating() { return updating; }
    virtual void setUpdating(bool v) { updating = v; }
    virtual void setAlpha(float a) { alpha = a; }
    virtual float getAlpha() { return alpha; }
    // Loads the runtime model and places it 2 view units wide, centred on the origin.
    virtual void loadModelData(const char* path);
    // Loads the image and binds it as texture `no` of the runtime model.
    virtual void loadTexture(int no, const char* path);
    // With a name, stores the motion under it (replacing and deleting an older one); without,
    // the caller owns the motion. Null when the file cannot be read.
    virtual puppet::AMotion* loadMotion(const char* name, const char* path);
    virtual void loadExpression(const char* name, const char* path);
    virtual void loadPose(const char* path);
    virtual void loadPhysics(const char* path);
    // Whether the view point (x, y) lies in the canvas box around the drawable's points.
    virtual bool hitTestSimple(const char* drawId, float x, float y);

    bool hasModel() const { return runtimeModel != nullptr && modelMatrix != nullptr; }
    puppet::APuppetModel* getRuntimeModel() const { return runtimeModel.get(); }
    ModelMatrix* getModelMatrix() const { return modelMatrix.get(); }
    MotionManager* getMotionManager() const { return motionManager.get(); }
    MotionManager* getExpressionManager() const { return expressionManager.get(); }
    EyeBlink* getEyeBlink() const { return eyeBlink.get(); }
    Physics* getPhysics() const { return physics.get(); }
    Pose* getPose() const { return pose.get(); }
    TargetPoint* getDragTarget() const { return dragTarget.get(); }
    // The stored motion or expression, or null.
    puppet::AMotion* getMotion(const std::string& name) const;
    puppet::AMotion* getExpression(const std::string& name) const;
    int getTextureCount() const { return int(textures.size()); }
    long long getStartTimeMSec() const { return startTimeMSec; }
    void setDebugLog(bool v) { debugLog = v; }

  protected:
    std::unique_ptr<puppet::APuppetModel> runtimeModel;
    std::vector<std::unique_ptr<TextureDesc>> textures;
    std::unique_ptr<MotionManager> motionManager;
    std::unique_ptr<MotionManager> expressionManager;
    std::unique_ptr<EyeBlink> eyeBlink;
    std::unique_ptr<ModelMatrix> modelMatrix;
    std::unique_ptr<Physics> physics;
    std::unique_ptr<Pose> pose;
    std::unique_ptr<TargetPoint> dragTarget;
    std::map<std::string, puppet::AMotion*> motions;      // owned
    std::map<std::string, puppet::AMotion*> expressions;  // owned
    long long startTimeMSec;
    bool initialized = false;
    bool updating = false;
    float alpha = 1.0f;
    float dragX = 0, dragY = 0;
    float accelX = 0, accelY = 0, accelZ = 0;
    bool debugLog = false;
};

}  // namespace puppet::framework
