#pragma once
// The process-wide owner of the character: it starts the model runtime, picks the model file
// for the active character and costume ("characters/<name>/<name>_NN.model.json"), owns the
// loaded model and, once per rendered frame (from a view's render command), applies the
// gestures requested since the last frame, updates the model and draws it with the projection
// scale(1, W/H) of the design size W x H, leaving the engine's GL state as it found it.
//
// Created by the first getInstance() (at start-up, and again by the next view after a
// release); releaseInstance() deletes the model, stops the runtime and deletes the platform
// manager. Main thread only.
//
// The runtime's user clock follows the engine's frame clock (the director's total time), so
// motions, sway and physics advance by the frame time the engine reports: real time in the
// window, exactly 1/60 s a frame in a scripted run.

#include <string>
#include <vector>

class CharaModel;
class PlatformManager;

class CharaManager {
  public:
    static CharaManager* getInstance();
    static void releaseInstance();
    // The instance without creating one (null when none lives).
    static CharaManager* peekInstance();
    // Raised by every releaseInstance(): views that entered before a release do not bring the
    // manager back while their screen fades out.
    static unsigned getReleaseCount();

    virtual ~CharaManager();
    CharaManager(const CharaManager&) = delete;
    CharaManager& operator=(const CharaManager&) = delete;

    // Loads the model of charaIndex in clothesIndex, replacing the one loaded.
    void changeChara();
    void setClothes(int clothes);
    // 1 -> 2, 2 -> 1.
    void nextClothes();
    // After the GL context was recreated: the runtime's shaders and the model with its
    // textures are built again.
    void reinit();
    void releaseModel();
    // No pending gestures; base parameters back to 0.
    void resetModel();

    // One frame: pending gestures, update and draw of every model.
    void onUpdate();
    // View coordinates.
    void onDrag(float x, float y);
    void onTap(float x, float y);

    // A delta for the next frame, replacing one not yet applied.
    void addRotateParam(float delta) { pendingRotate = delta; }
    void addScaleParam(float delta) { pendingScale = delta; }
    void addMoveParam(float dx, float dy) {
        pendingMoveX = dx;
        pendingMoveY = dy;
    }

    int getCharaIndex() const { return charaIndex; }
    int getClothesIndex() const { return clothesIndex; }
    // Null when no model is loaded.
    CharaModel* getModel() const { return models.empty() ? nullptr : models.front(); }

    // "<name>_NN.model.json", NN the costume with at least two digits.
    static std::string modelFileName(const std::string& charaName, int clothes);

    // The runtime's user clock for the current frame (milliseconds).
    static long long frameClockMSec();

  protected:
    CharaManager();

  private:
    std::vector<CharaModel*> models;  // owned; at most one
    int charaIndex = 1;
    int clothesIndex = 1;
    float pendingRotate = 0;
    float pendingScale = 0;
    float pendingMoveX = 0;
    float pendingMoveY = 0;
    PlatformManager* platformManager = nullptr;  // owned
};
