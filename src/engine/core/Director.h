#pragma once
// The director runs the engine: it owns the subsystems (files, textures,
// scheduler, events, renderer), the running scene and the frame.
//
// One frame (drawFrame): run the work queued from other threads; unless
// paused, tick the schedules, advance a cross-fade, draw the scene(s),
// write pending screen captures and present; finally destroy the nodes that
// left the tree during the frame.
//
// Design resolution with the show-all policy: the whole design area is
// shown, aspect kept, letterboxed; the visible size is the design size and
// the visible origin (0, 0).
//
// One director exists at a time; Director::getInstance() reaches it (nodes
// use it for their schedules, listeners and textures).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EventDispatcher.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/TextureCache.h"
#include "engine/gl/Surface.h"
#include "engine/system/MainThreadQueue.h"

namespace stage {

enum class ResolutionPolicy { ShowAll };

// A finger as the platform reports it: window pixels, Y downward.
struct TouchPoint {
    int id = 0;
    float x = 0, y = 0;
};

// The focused text field (an edit box) receives typed text through this.
class TextInputTarget {
  public:
    virtual ~TextInputTarget() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void insertReturn() = 0;
    // Text an input method is still composing (shown, not yet typed); "" when it ends.
    virtual void setComposition(const std::string& /*utf8*/) {}
};

class Director {
  public:
    static constexpr float kFrameInterval = 1.0f / 60.0f;
    static constexpr const char* kEventRendererRecreated = "event_renderer_recreated";

    // The surface's context must be current. Design resolution starts at
    // the frame size.
    explicit Director(gl::Surface& surface);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    static Director* getInstance();

    // ---- resolution ----
    void setDesignResolutionSize(float width, float height,
                                 ResolutionPolicy policy = ResolutionPolicy::ShowAll);
    Size getWinSize() const { return design_; }
    Size getVisibleSize() const { return design_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    Size getFrameSize() const;  // pixels
    Rect getViewport() const { return viewport_; }
    // Re-reads the surface size (after a window resize).
    void onFrameSizeChanged();
    // Recorded for the app; one texture pixel stays one design point.
    void setContentScaleFactor(float f) { contentScale_ = f; }
    float getContentScaleFactor() const { return contentScale_; }
    // Window pixel (Y down) to design point (Y up).
    Vec2 convertToGL(Vec2 windowPixel) const;

    // ---- scenes ----
    void runWithScene(std::unique_ptr<Scene> scene);
    // The new scene enters now and is drawn under the old one, which fades
    // out over `crossFadeSeconds` and is then exited and destroyed. Touches
    // that begin during the fade are ignored. 0: change at once.
    void replaceScene(std::unique_ptr<Scene> scene, float crossFadeSeconds = 0);
    Scene* getRunningScene() const { return running_.get(); }
    Scene* getOutgoingScene() const { return outgoing_.get(); }
    bool isInTransition() const { return outgoing_ != nullptr; }

    // ---- frames ----
    void drawFrame(float dt = kFrameInterval);
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    uint64_t getFrameCount() const { return frames_; }
    double getTotalTime() const { return totalTime_; }
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Thread-safe: `task` runs on the main thread at the start of the next frame.
    void runOnMainThread(std::function<void()> task) { queue_.post(std::move(task)); }
    MainThreadQueue& mainThreadQueue() { return queue_; }

    // ---- matrix stack (for custom render commands) ----
    void pushMatrix(MatrixStackType t) { renderer_.matrices().push(t); }
    void popMatrix(MatrixStackType t) { renderer_.matrices().pop(t); }
    void loadMatrix(MatrixStackType t, const Mat4& m) { renderer_.matrices().load(t, m); }
    void multiplyMatrix(MatrixStackType t, const Mat4& m) { renderer_.matrices().multiply(t, m); }
    const Mat4& getMatrix(MatrixStackType t) const {
        return const_cast<Renderer&>(renderer_).matrices().top(t);
    }

    // ---- GL context ----
    // Recreates the surface's context, rebuilds the renderer and every
    // texture, then sends "event_renderer_recreated".
    bool recreateRenderer();

    // ---- input ----
    // Began/ended carry the fingers that changed; a move carries every
    // finger that is down (the unmoved ones with previous == current).
    void touchesBegan(const std::vector<TouchPoint>& points);
    void touchesMoved(const std::vector<TouchPoint>& points);
    void touchesEnded(const std::vector<TouchPoint>& points);
    void touchesCancelled(const std::vector<TouchPoint>& points);
    size_t activeTouchCount() const { return touches_.size(); }
    void setTextInputTarget(TextInputTarget* target) { textTarget_ = target; }
    TextInputTarget* getTextInputTarget() const { return textTarget_; }

    // ---- capture ----
    // After the next drawn frame, writes the window to a PNG: `filename` if
    // absolute, else in the writable folder. The callback gets the outcome
    // and the full path, on the main thread.
    using CaptureCallback = std::function<void(bool succeeded, const std::string& outputFile)>;
    void captureScreen(CaptureCallback callback, const std::string& filename);

    // Nodes leaving the tree are destroyed at the end of the frame.
    void releaseLater(std::unique_ptr<Node> node);

    FileUtils& getFileUtils() { return files_; }
    TextureCache& getTextureCache() { return textures_; }
    Scheduler& getScheduler() { return scheduler_; }
    EventDispatcher& getEventDispatcher() { return dispatcher_; }
    Renderer& getRenderer() { return renderer_; }
    gl::Surface& getSurface() { return surface_; }

  private:
    void updateViewport();
    void render();
    void finishTransition();
    void drainReleased();
    void dispatchTouches(TouchPhase phase, const std::vector<TouchPoint>& points);
    void writeCaptures();

    gl::Surface& surface_;
    FileUtils files_;
    TextureCache textures_{files_};
    Scheduler scheduler_;
    EventDispatcher dispatcher_;
    Renderer renderer_;

    Size design_;
    Rect viewport_;
    float scale_ = 1;
    float contentScale_ = 1;

    bool paused_ = false;
    bool quit_ = false;
    uint64_t frames_ = 0;
    double totalTime_ = 0;
    float fadeDuration_ = 0;
    double fadeElapsed_ = 0;

    MainThreadQueue queue_;

    std::map<int, Touch> touches_;
    TextInputTarget* textTarget_ = nullptr;

    struct PendingCapture {
        CaptureCallback callback;
        std::string path;
    };
    std::vector<PendingCapture> captures_;

    std::vector<std::unique_ptr<Node>> released_;
    // Last: destroyed first, while the subsystems above still exist.
    std::unique_ptr<Scene> outgoing_;
    std::unique_ptr<Scene> running_;
};

}  // namespace stage
