#pragma once

#include <map>
#include <string>

namespace puppet::framework {

// Read-only view of a model settings file: the model file, textures, motion groups,
// expressions, physics and pose files, hit areas, initial parameters and part opacities, and
// the layout. Paths are relative to the settings file's directory. Index-based getters do not
// check the index; stay within the matching count. Texts live as long as the settings object.
class ModelSetting {
  public:
    virtual ~ModelSetting() = default;

    virtual const char* getModelName() = 0;
    virtual const char* getModelFile() = 0;
    virtual int getTextureNum() = 0;
    virtual const char* getTextureDir() = 0;
    virtual const char* getTextureFile(int n) = 0;
    virtual int getInitParamNum() = 0;
    virtual float getInitParamValue(int n) = 0;
    virtual const char* getInitParamID(int n) = 0;
    virtual int getInitPartsVisibleNum() = 0;
    virtual float getInitPartsVisibleValue(int n) = 0;
    virtual const char* getInitPartsVisibleID(int n) = 0;
    virtual int getHitAreasNum() = 0;
    virtual const char* getHitAreaID(int n) = 0;
    virtual const char* getHitAreaName(int n) = 0;
    virtual const char* getPhysicsFile() = 0;
    virtual const char* getPoseFile() = 0;
    virtual int getExpressionNum() = 0;
    virtual const char* getExpressionName(int n) = 0;
    virtual const char* getExpressionFile(int n) = 0;
    virtual int getMotionNum(const char* group) = 0;
    virtual int getMotionGroupNum() = 0;
    // Null when the file has no motion groups.
    virtual const char* getMotionGroupName(int n) = 0;
    virtual const char* getMotionFile(const char* group, int n) = 0;
    virtual const char* getMotionSound(const char* group, int n) = 0;
    virtual int getMotionFadeIn(const char* group, int n) = 0;
    virtual int getMotionFadeOut(const char* group, int n) = 0;
    // Copies every layout key → number into `layout` (overwriting keys already there); true
    // when at least one was copied.
    virtual bool getLayout(std::map<std::string, float>& layout) = 0;
};

}  // namespace puppet::framework
