#pragma once

#include <cstdint>

#include "puppet/core/memory/RtObject.h"

namespace puppet {

class ParamID;

class DrawParam;
class IDrawData;
class ModelContext;
class ModelImpl;
class RtString;

// A model as the application uses it: the loaded model data and its model context, with the
// parameters and part opacities reached by name. Drawing belongs to the subclasses that own
// draw parameters; this class never touches the graphics API.
class APuppetModel : public RtObject {
  public:
    APuppetModel();
    ~APuppetModel() override;
    APuppetModel(const APuppetModel&) = delete;
    APuppetModel& operator=(const APuppetModel&) = delete;

    // Builds the model context from the model (ModelContext::init).
    virtual void init();
    // One frame of parameters -> deformers -> meshes -> draw order (ModelContext::update).
    virtual void update();
    virtual void draw() {}
    virtual int generateModelTextureNo() { return -1; }
    virtual void releaseModelTextureNo(int) {}
    virtual DrawParam* getDrawParam() { return nullptr; }
    // The mesh index, or -1.
    virtual int getDrawDataIndex(const char* name);
    // The index must name a mesh.
    virtual IDrawData* getDrawData(int index);
    // The mesh's current points (mapped into the canvas when it has a parent deformer) and
    // their count; null for an index outside the meshes or a mesh that is not textured.
    virtual float* getTransformedPoints(int index, int* numPoints);
    // The mesh's 3·triangleCount point indices; null as above.
    virtual uint16_t* getIndexArray(int index, int* triangleCount);

    // The loaded model; an empty one (no parameters, no parts) is made on first use when none
    // was loaded.
    ModelImpl* getModelImpl();
    // Destroys the previous model and keeps this one.
    void setModelImpl(ModelImpl* model);
    ModelContext* getModelContext() const { return modelContext; }

    // A name the model lacks adds the parameter with value 0 (range ±1000000).
    float getParamFloat(const char* name);
    // weight 1 sets the value; otherwise (1 - weight)·current + weight·value. Clamped.
    void setParamFloat(const char* name, float value, float weight = 1.0f);
    // current + value·weight, clamped.
    void addToParamFloat(const char* name, float value, float weight = 1.0f);
    // current·(1 + (value - 1)·weight), clamped.
    void multParamFloat(const char* name, float value, float weight = 1.0f);
    void saveParam();
    void loadParam();

    // An index outside the parts or an unknown part changes nothing.
    void setPartsOpacity(int index, float opacity);
    void setPartsOpacity(const char* partsID, float opacity);
    // The index must name a part; an unknown part gives 0.
    float getPartsOpacity(int index);
    float getPartsOpacity(const char* partsID);

    // 0 when no model is loaded.
    float getCanvasWidth() const;
    float getCanvasHeight() const;

    // Forwarded to the draw parameters (nothing without them: the base class has none).
    void setPremultipliedAlpha(bool on);
    bool isPremultipliedAlpha();
    // Stores n, or 1 when n <= 0.
    void setAnisotropy(int n);
    int getAnisotropy();

    // Keeps one part of a group visible and fades the others. `names` is a null-terminated
    // list (at most 999) of parameter names of the form "VISIBLE:" + part id; the part whose
    // parameter is not 0 fades in over half a second of `deltaSec` steps, the others fade out
    // no slower than it comes in. deltaSec 0 switches at once.
    void setupPartsOpacityGroup_alphaImpl(const char** names, float deltaSec);

    // Loads the model file in `data`, hands it to the model and builds its context. Returns 0,
    // or 1001 / 2000 / 2001 (see ModelLoader) leaving the model as it was.
    static int loadModel_exe(APuppetModel* model, const void* data, int size);
    static int loadModel_exe(APuppetModel* model, const RtString& path);

    static int getInstanceCount() { return instanceCount; }

  protected:
    ModelImpl* modelImpl = nullptr;
    ModelContext* modelContext;

  private:
    int paramIndex(const char* name);
    static int instanceCount;

    // Names looked up before, by the address of their text: callers pass the same strings frame
    // after frame. A hit is confirmed by the text and by the parameter still at its index.
    struct RecentParam {
        const char* text = nullptr;
        ParamID* id = nullptr;
        int index = -1;
    };
    static constexpr int RECENT_PARAMS = 64;
    RecentParam recentParams[RECENT_PARAMS];
};

}  // namespace puppet
