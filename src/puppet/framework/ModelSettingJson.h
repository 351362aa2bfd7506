#pragma once

#include "puppet/framework/ModelSetting.h"

namespace puppet {
class Json;
class Value;
}  // namespace puppet

namespace puppet::framework {

// A model settings file over its parsed JSON document, which it owns. Every getter reads the
// document on each call. A null document (the bytes held no JSON value) or one that failed to
// parse reads like an empty file: counts 0, texts "".
//
// Lookups here never add keys to the document (the reader's own map lookup would), so asking
// for a group the file lacks does not change the group count or the key list.
class ModelSettingJson : public ModelSetting {
  public:
    // Takes ownership of `json` (may be null).
    explicit ModelSettingJson(puppet::Json* json);
    ~ModelSettingJson() override;
    ModelSettingJson(const ModelSettingJson&) = delete;
    ModelSettingJson& operator=(const ModelSettingJson&) = delete;

    // Parses `bytes` with the runtime's JSON reader.
    static ModelSettingJson* fromBytes(const char* bytes, int size);

    const char* getModelName() override;
    const char* getModelFile() override;
    int getTextureNum() override;
    const char* getTextureDir() override;
    const char* getTextureFile(int n) override;
    int getInitParamNum() override;
    float getInitParamValue(int n) override;
    const char* getInitParamID(int n) override;
    int getInitPartsVisibleNum() override;
    float getInitPartsVisibleValue(int n) override;
    const char* getInitPartsVisibleID(int n) override;
    int getHitAreasNum() override;
    const char* getHitAreaID(int n) override;
    const char* getHitAreaName(int n) override;
    const char* getPhysicsFile() override;
    const char* getPoseFile() override;
    int getExpressionNum() override;
    const char* getExpressionName(int n) override;
    const char* getExpressionFile(int n) override;
    int getMotionNum(const char* group) override;
    int getMotionGroupNum() override;
    const char* getMotionGroupName(int n) override;
    const char* getMotionFile(const char* group, int n) override;
    const char* getMotionSound(const char* group, int n) override;
    int getMotionFadeIn(const char* group, int n) override;
    int getMotionFadeOut(const char* group, int n) override;
    bool getLayout(std::map<std::string, float>& layout) override;

    // "Present" means the lookup does not give the JSON null value.
    bool existMotionGroups();
    bool existMotionGroup(const char* group);
    bool existMotionSound(const char* group, int n);
    bool existMotionFadeIn(const char* group, int n);
    bool existMotionFadeOut(const char* group, int n);

  private:
    puppet::Value& root();
    puppet::Value& motionEntry(const char* group, int n);
    // The number of elements of a root key, 0 when it is absent.
    int countOf(const char* key);
    // The text of an optional root key, "" when it is absent.
    const char* rootText(const char* key);

    puppet::Json* json;
};

}  // namespace puppet::framework
