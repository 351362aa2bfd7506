#pragma once

#include <string>

#include "puppet/framework/BaseModel.h"

namespace puppet::framework {
class Matrix44;
class ModelSetting;
}  // namespace puppet::framework

namespace puppet::desktop {

// A character as the tools see it: a base model filled from its settings file (model,
// textures, expressions, physics, pose, layout, initial values, every motion group preloaded
// as GROUP_N) and one frame of animation per update, without the app's voices and sway.
class PreviewModel : public framework::BaseModel {
  public:
    PreviewModel();
    ~PreviewModel() override;

    // Loads SETTINGS (a path; the files it names are relative to its directory). False when
    // the settings file cannot be read or the model file does not load (logged); whatever
    // could be loaded stays.
    bool load(const std::string& settingsPath);

    // Starts motion `no` of `group` (stored as GROUP_NO at load), or the motion file at
    // `path`; the motion restarts each time it ends. False when there is no such motion.
    bool playGroupMotion(const std::string& group, int no);
    bool playMotionFile(const std::string& path);

    // One frame at the user clock (the pose fades on `poseClockMSec`): drag target, loadParam,
    // motions, saveParam, expressions, physics, pose, runtime update.
    void update(long long poseClockMSec);
    // Hands projection · model matrix to the runtime model and draws it (GL models only).
    void draw(const framework::Matrix44& projection);

    // Null until a settings file was read.
    framework::ModelSetting* getSetting() const { return setting; }
    const std::string& getDirectory() const { return directory; }

  private:
    void restartIfFinished();

    framework::ModelSetting* setting = nullptr;  // owned
    std::string directory;
    puppet::AMotion* looping = nullptr;  // stored motion, or `ownedMotion`
    puppet::AMotion* ownedMotion = nullptr;
};

}  // namespace puppet::desktop
