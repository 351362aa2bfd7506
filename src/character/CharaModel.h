#pragma once
// The character on screen: a base model filled from its settings file, updated and drawn once
// a frame by the manager. Each frame it plays an idle motion when nothing else plays, turns
// head, body and eyes toward the eased drag point, sways and breathes on fixed sine waves, runs
// physics and pose, and lets the runtime rebuild the meshes. A tap on the head or body plays a
// voice of the matching kind with that voice's own motion (saved "csv_mood" true) or a motion
// of the settings file's tap groups (false), preferring a voice other than the last one.
//
// Four base parameters (spin, size, position) carry the photo mode's gestures. They are put
// back on the model each frame right after the saved values are restored, so they survive
// the frame without saving the sway and gaze of the last frame along with them.
//
// Motion priorities: 1 idle, 2 normal (taps), 3 forced.

#include <string>

#include "puppet/framework/BaseModel.h"

namespace puppet::framework {
class Matrix44;
class ModelSetting;
}  // namespace puppet::framework

class CharaModel : public puppet::framework::BaseModel {
  public:
    static constexpr int kNoPreviousVoice = 99999;  // "pre_motion_id" before the first tap
    static constexpr float kScaleLimit = 10;
    static constexpr float kMoveLimit = 30;

    CharaModel();
    ~CharaModel() override;

    // Builds the model from dir + file; dir ends with "/" and every path of the settings file
    // is relative to it. A settings file that cannot be read reads as an empty one, and a model
    // file that does not load leaves no runtime model: the character is then neither drawn nor
    // hit, and update only eases the drag point.
    void load(const char* dir, const char* file);
    // Takes ownership of `setting`.
    void init(puppet::framework::ModelSetting* setting);

    void update();
    // projection · model matrix becomes the runtime model's matrix.
    void draw(const puppet::framework::Matrix44& projection);
    // With the matrix set last.
    void draw();

    // The queue entry number, or -1 when the priority is refused or there is no such motion.
    int startMotion(const char* group, int no, int priority);
    int startRandomMotion(const char* group, int priority);
    // The tap reaction (see the class comment); -1 when refused or no voice qualifies.
    int startRandomMotionChecked(const char* group, int priority);
    void preloadMotionGroup(const char* group);

    // Whether the view point lies in the named hit area's box. Never while alpha < 1.
    virtual bool hitTest(const char* areaName, float x, float y);

    void setBaseRotate(float delta);
    void setBaseScale(float delta);
    void setBaseMove(float dx, float dy);
    void resetBaseModel();
    float getBaseRotate() const { return baseRotate; }
    float getBaseScale() const { return baseScale; }
    float getBaseMoveX() const { return baseMoveX; }
    float getBaseMoveY() const { return baseMoveY; }

    // Null until load.
    puppet::framework::ModelSetting* getModelSetting() const { return modelSetting; }
    const std::string& getModelDirectory() const { return modelDirectory; }
    // The settings file given to load ("kiraru_01.model.json").
    const std::string& getSettingFile() const { return settingFile; }
    // The motion file started last, while the queue still plays ("" when nothing plays).
    const std::string& getPlayingMotion() const { return playingMotion; }
    int getPlayingPriority() const;

  private:
    bool reserve(int priority);
    int play(puppet::AMotion* motion, bool autoDelete, int priority, const std::string& file);
    void applyBaseParams();

    puppet::framework::ModelSetting* modelSetting = nullptr;  // owned
    std::string modelDirectory;
    float baseRotate = 0;
    float baseScale = 0;
    float baseMoveX = 0;
    float baseMoveY = 0;
    std::string settingFile;
    std::string playingMotion;
};
