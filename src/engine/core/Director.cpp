/*
 * Carries out the frame, the change of scenes and the routing of touches. A replaced scene moves
 * from running_ to outgoing_ while it fades, then to released_, which is emptied at the end of a
 * frame so that nodes are not destroyed in the middle of their own callbacks. updateViewport
 * derives scale_ and viewport_ from the surface and design_, and both drawing and touch conversion
 * depend on them, so it must run after either size changes. Touches live in touches_ from begin to
 * end.
 */
#include "engine/core/Director.h"

#include <algorithm>
#include <cmath>

#include "engine/image/Image.h"
#include "engine/system/Log.h"

namespace stage {

namespace {
Director* g_director = nullptr;
}  // namespace

// Null before a director is constructed and again after it is destroyed.
Director* Director::getInstance() {
    return g_director;
}

Director::Director(gl::Surface& surface) : surface_(surface) {
    g_director = this;
    if (!renderer_.init()) logWarning("director: renderer could not be set up");
    design_ = {static_cast<float>(surface_.pixelWidth()),
               static_cast<float>(surface_.pixelHeight())};
    updateViewport();
}

// The order matters: scenes exit and are destroyed while getInstance and the subsystems still
// work, then nodes they released are drained, and the textures go only when those nodes are gone.
Director::~Director() {
    if (outgoing_ && outgoing_->isRunning()) outgoing_->onExit();
    if (running_ && running_->isRunning()) running_->onExit();
    outgoing_.reset();
    running_.reset();
    drainReleased();
    textures_.removeAllTextures();
    if (g_director == this) g_director = nullptr;
}

// ---- resolution ----

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
    // Keeps the former size when given zero or less, as updateViewport divides by it.
    if (width <= 0 || height <= 0) return;
    design_ = {width, height};
    updateViewport();
}

Size Director::getFrameSize() const {
    return {static_cast<float>(surface_.pixelWidth()), static_cast<float>(surface_.pixelHeight())};
}

void Director::onFrameSizeChanged() {
    updateViewport();
}

void Director::updateViewport() {
    const Size frame = getFrameSize();
    // A frame without area keeps the last scale_ and viewport_, so convertToGL does not end up
    // dividing by zero.
    if (frame.width <= 0 || frame.height <= 0) return;
    // The smaller ratio makes the whole design fit. Design 960x640 in a 1920x1080 frame: min(2,
    // 1.6875) = 1.6875, giving 1620x1080 with bars of 150 pixels left and right.
    scale_ = std::min(frame.width / design_.width, frame.height / design_.height);
    const float w = std::round(design_.width * scale_), h = std::round(design_.height * scale_);
    viewport_ = {std::round((frame.width - w) / 2), std::round((frame.height - h) / 2), w, h};
}

Vec2 Director::convertToGL(Vec2 p) const {
    // Flips Y, then removes the bars and the scale. In that 1920x1080 frame, pixel (960, 540)
    // becomes (810 / 1.6875, 540 / 1.6875) = (480, 320).
    const float fromBottom = getFrameSize().height - p.y;
    return {(p.x - viewport_.origin.x) / scale_, (fromBottom - viewport_.origin.y) / scale_};
}

// ---- scenes ----

void Director::runWithScene(std::unique_ptr<Scene> scene) {
    replaceScene(std::move(scene), 0);
}

void Director::replaceScene(std::unique_ptr<Scene> scene, float crossFadeSeconds) {
    if (!scene) return;
    // Ends a fade still in progress, so there are at most two scenes to draw.
    if (outgoing_) finishTransition();
    std::unique_ptr<Scene> old = std::move(running_);
    running_ = std::move(scene);
    // running_ is already the new scene here, so getRunningScene returns it inside onEnter. The
    // old scene has not exited yet.
    running_->onEnter();
    if (!old) return;
    if (crossFadeSeconds > 0) {
        outgoing_ = std::move(old);
        fadeDuration_ = crossFadeSeconds;
        fadeElapsed_ = 0;
        return;
    }
    if (old->isRunning()) old->onExit();
    releaseLater(std::move(old));
}

void Director::finishTransition() {
    if (!outgoing_) return;
    // Empties outgoing_ before onExit, so a replaceScene called from there does not finish the
    // same scene twice.
    std::unique_ptr<Scene> old = std::move(outgoing_);
    if (old->isRunning()) old->onExit();
    releaseLater(std::move(old));
}

// ---- frames ----

void Director::releaseLater(std::unique_ptr<Node> node) {
    if (node) released_.push_back(std::move(node));
}

void Director::drainReleased() {
    // Destroying a node can release more (its children's callbacks).
    while (!released_.empty()) {
        // Destructors may call releaseLater, which must not append to the vector being cleared.
        // New arrivals land in released_ and go in the next round.
        std::vector<std::unique_ptr<Node>> batch;
        batch.swap(released_);
        batch.clear();
    }
}

void Director::pause() {
    paused_ = true;
}
void Director::resume() {
    paused_ = false;
}

void Director::drawFrame(float dt) {
    queue_.runPending();
    // Tested after the queue has run, so a queued task can resume the director in time for this
    // frame. Tasks may also release nodes, hence the drain when paused.
    if (paused_) {
        drainReleased();
        return;
    }
    ++frames_;
    totalTime_ += dt;
    scheduler_.update(dt);
    if (outgoing_) {
        fadeElapsed_ += dt;
        // The small margin absorbs rounding in the summed steps, which could otherwise add one
        // more frame to the fade.
        if (fadeElapsed_ + 1e-6 >= fadeDuration_) finishTransition();
    }
    render();
    // Must come before present: the back buffer's contents are not guaranteed after a swap.
    writeCaptures();
    surface_.present();
    drainReleased();
}

void Director::render() {
    const Size frame = getFrameSize();
    renderer_.beginFrame(static_cast<int>(frame.width), static_cast<int>(frame.height), viewport_,
                         Mat4::ortho(0, design_.width, 0, design_.height));
    const Mat4 identity;
    if (running_) running_->visit(renderer_, identity, 255, Color3B::white());
    if (outgoing_) {
        // The old scene is drawn over the new one and thins out: 0.25 s into a 1 s fade it is
        // drawn at 0.75.
        const double t = fadeDuration_ > 0 ? fadeElapsed_ / fadeDuration_ : 1.0;
        renderer_.setAlphaMultiplier(static_cast<float>(std::clamp(1.0 - t, 0.0, 1.0)));
        outgoing_->visit(renderer_, identity, 255, Color3B::white());
        // Put back so that later drawing is not faded too.
        renderer_.setAlphaMultiplier(1);
    }
    renderer_.flush();
}

// ---- GL context ----

bool Director::recreateRenderer() {
    // GL names from the old context mean nothing in the new one, so the renderer lets go of them
    // first. Textures are rebuilt before the event so that listeners find them ready. If only init
    // fails, the event is still sent and the result is false.
    renderer_.abandonGL();
    if (!surface_.recreateContext()) {
        logWarning("director: the GL context could not be recreated");
        return false;
    }
    const bool ok = renderer_.init();
    textures_.rebuildAll();
    dispatcher_.dispatchCustomEvent(kEventRendererRecreated);
    return ok;
}

// ---- input ----

void Director::dispatchTouches(TouchPhase phase, const std::vector<TouchPoint>& points) {
    // Points into touches_; map elements stay put when others are inserted, so the pointers hold
    // until the erase at the end.
    std::vector<Touch*> changed;
    for (const TouchPoint& p : points) {
        const Vec2 view{p.x, p.y};
        auto it = touches_.find(p.id);
        if (phase == TouchPhase::Began) {
            // A touch ignored here never enters touches_, so its later moves and end are dropped
            // below. One that began before a fade is still followed, and goes to the new running
            // scene.
            if (it != touches_.end() || isInTransition() || paused_) continue;
            Touch& t = touches_[p.id];
            t.begin(p.id, view, convertToGL(view));
            changed.push_back(&t);
        } else {
            if (it == touches_.end()) continue;
            it->second.moveTo(view, convertToGL(view));
            changed.push_back(&it->second);
        }
    }
    if (phase == TouchPhase::Moved && !changed.empty()) {
        // A move reports every finger that is down, as phones do: fingers
        // that did not move come along with previous == current. Two-finger
        // gestures need both in one event.
        for (auto& [id, touch] : touches_) {
            if (std::find(changed.begin(), changed.end(), &touch) == changed.end()) {
                touch.moveTo(touch.getLocationInView(), touch.getLocation());
            }
        }
        changed.clear();
        for (auto& [id, touch] : touches_) changed.push_back(&touch);
    }
    if (!changed.empty()) dispatcher_.dispatchTouches(phase, changed, running_.get());
    // Only after the dispatch, because `changed` points at these entries.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        for (const TouchPoint& p : points) touches_.erase(p.id);
    }
}

void Director::touchesBegan(const std::vector<TouchPoint>& p) {
    dispatchTouches(TouchPhase::Began, p);
}
void Director::touchesMoved(const std::vector<TouchPoint>& p) {
    dispatchTouches(TouchPhase::Moved, p);
}
void Director::touchesEnded(const std::vector<TouchPoint>& p) {
    dispatchTouches(TouchPhase::Ended, p);
}
void Director::touchesCancelled(const std::vector<TouchPoint>& p) {
    dispatchTouches(TouchPhase::Cancelled, p);
}

// ---- capture ----

void Director::captureScreen(CaptureCallback callback, const std::string& filename) {
    std::string path = filename;
    if (path.empty() || path.front() != '/') path = files_.getWritablePath() + filename;
    captures_.push_back({std::move(callback), std::move(path)});
}

void Director::writeCaptures() {
    if (captures_.empty()) return;
    // Swapped out so that a callback asking for another capture queues it for a later frame
    // instead of growing the list being walked.
    std::vector<PendingCapture> pending;
    pending.swap(captures_);
    std::vector<uint8_t> pixels = surface_.readPixels();
    // What the window shows is opaque, whatever the framebuffer's alpha says.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    for (auto& capture : pending) {
        std::string error;
        const bool ok = image::savePng(capture.path, surface_.pixelWidth(), surface_.pixelHeight(),
                                       pixels, false, &error);
        // A failed write is logged and still reported to the callback, with ok false.
        if (!ok) logWarning("capture: %s", error.c_str());
        if (capture.callback) capture.callback(ok, capture.path);
    }
}

}  // namespace stage
