/*
 * Feeds SDL events to the director and draws paced frames, all on the calling thread. Each pass
 * empties the event queue first, then measures the elapsed time and draws, so a frame sees the
 * input that came before it. Mouse events go through MouseTouches and fingers through FingerIds,
 * both with positions in drawable pixels. The `hidden` flag decides whether a pass blocks or
 * polls, whether it draws, and whether a window event still has to run a hook.
 */
#include "engine/core/DesktopLoop.h"

#include <SDL2/SDL.h>

#include <map>

#include "engine/core/MouseTouches.h"

namespace stage {

namespace {

// SDL finger ids are 64-bit and arbitrary; touches get small ids from 100 up
// so they never collide with the mouse's 0 and 1.
class FingerIds {
  public:
    // Hands out an id the first time a finger is seen and repeats it until release: fingers 9001
    // and 7 become 100 and 101.
    int idFor(SDL_FingerID finger) {
        auto it = ids_.find(finger);
        if (it != ids_.end()) return it->second;
        return ids_[finger] = next_++;
    }
    void release(SDL_FingerID finger) {
        ids_.erase(finger);
        // Restarts the count only when no finger is down. If 100 lifts while 101 stays, the next
        // finger gets 102; restarting then would soon hand out 101 twice.
        if (ids_.empty()) next_ = 100;
    }

  private:
    std::map<SDL_FingerID, int> ids_;
    int next_ = 100;
};

}  // namespace

void runDesktopLoop(Director& director, gl::WindowContext& window, DesktopHooks hooks) {
    // Fills the local copy of the hooks, so the loop can call both without a test; calling an
    // empty std::function throws.
    if (!hooks.onBackground) hooks.onBackground = [&director] { director.pause(); };
    if (!hooks.onForeground) hooks.onForeground = [&director] { director.resume(); };
    MouseTouches mouse(director);
    FingerIds fingers;
    // SDL sends text input and composition events only while text input is on.
    SDL_StartTextInput();

    // Mouse positions are in points; the engine works in drawable pixels.
    auto toPixels = [&window](float x, float y) {
        // Read at each call, so a resize or a change of display scale takes effect at once. With
        // 800 points and 1600 pixels across, x = 10 becomes 20. The minimum of 1 avoids dividing
        // by zero.
        const float sx = static_cast<float>(window.pixelWidth()) /
                         static_cast<float>(std::max(1, window.pointWidth()));
        const float sy = static_cast<float>(window.pixelHeight()) /
                         static_cast<float>(std::max(1, window.pointHeight()));
        return std::pair{x * sx, y * sy};
    };

    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t frameTicks = frequency / 60;
    uint64_t last = SDL_GetPerformanceCounter();
    bool hidden = false;

    while (!director.quitRequested()) {
        SDL_Event ev;
        // Hidden or minimised: no frames at all; block until the desktop has news for us.
        bool waited = hidden && SDL_WaitEvent(&ev);
        // `waited` means ev already holds the event SDL_WaitEvent took. It must be handled before
        // polling, which would overwrite it; clearing the flag makes later rounds poll.
        while (waited || SDL_PollEvent(&ev)) {
            waited = false;
            switch (ev.type) {
                case SDL_QUIT:
                    // Does not leave at once: the rest of the queue is handled, and a visible
                    // window gets one more frame before the loop condition is tested.
                    director.requestQuit();
                    break;
                case SDL_WINDOWEVENT:
                    // Leaves the switch only; events of other windows are dropped.
                    if (ev.window.windowID != window.windowId()) break;
                    if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                        ev.window.event == SDL_WINDOWEVENT_HIDDEN) {
                        // Minimising can bring both a minimised and a hidden event; the flag lets
                        // the hook run once for the pair. The same holds for coming back.
                        if (!hidden) hooks.onBackground();
                        hidden = true;
                    } else if (ev.window.event == SDL_WINDOWEVENT_RESTORED ||
                               ev.window.event == SDL_WINDOWEVENT_SHOWN) {
                        if (hidden) hooks.onForeground();
                        hidden = false;
                        last = SDL_GetPerformanceCounter();  // no catch-up for the time away
                    } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        director.onFrameSizeChanged();
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    // SDL also reports touches as mouse events under this id. The finger cases
                    // below handle them, so without this test a tap would arrive twice.
                    if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                        break;
                    {
                        auto [x, y] = toPixels(static_cast<float>(ev.button.x),
                                               static_cast<float>(ev.button.y));
                        mouse.buttonDown(x, y, (SDL_GetModState() & KMOD_CTRL) != 0);
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                    {
                        auto [x, y] = toPixels(static_cast<float>(ev.motion.x),
                                               static_cast<float>(ev.motion.y));
                        mouse.motion(x, y);
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                        break;
                    {
                        auto [x, y] = toPixels(static_cast<float>(ev.button.x),
                                               static_cast<float>(ev.button.y));
                        mouse.buttonUp(x, y);
                    }
                    break;
                case SDL_MOUSEWHEEL: {
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    auto [x, y] = toPixels(static_cast<float>(mx), static_cast<float>(my));
                    // Flipped scrolling reports the opposite sign, so a y of 1 then counts as -1
                    // notch.
                    const int notches =
                        ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
                    mouse.wheel(x, y, notches);
                    break;
                }
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    // SDL gives finger positions as fractions of the window, so they are
                    // multiplied by the pixel size directly and not sent through toPixels: 0.5 of
                    // 1600 is 800.
                    const TouchPoint p{fingers.idFor(ev.tfinger.fingerId),
                                       ev.tfinger.x * static_cast<float>(window.pixelWidth()),
                                       ev.tfinger.y * static_cast<float>(window.pixelHeight())};
                    if (ev.type == SDL_FINGERDOWN) {
                        director.touchesBegan({p});
                    } else if (ev.type == SDL_FINGERMOTION) {
                        director.touchesMoved({p});
                    } else {
                        director.touchesEnded({p});
                        // Without this the map would keep lifted fingers and the ids would never
                        // start again at 100.
                        fingers.release(ev.tfinger.fingerId);
                    }
                    break;
                }
                case SDL_TEXTINPUT:
                    // The target is fetched for each event because handling an earlier one may
                    // have changed it. With no target the text is dropped.
                    if (auto* target = director.getTextInputTarget())
                        target->insertText(ev.text.text);
                    break;
                case SDL_TEXTEDITING:
                    if (auto* target = director.getTextInputTarget())
                        target->setComposition(ev.edit.text);
                    break;
                case SDL_KEYDOWN:
                    if (auto* target = director.getTextInputTarget()) {
                        // Key repeats are not filtered out, so holding Backspace keeps deleting.
                        if (ev.key.keysym.sym == SDLK_BACKSPACE) target->deleteBackward();
                        if (ev.key.keysym.sym == SDLK_RETURN ||
                            ev.key.keysym.sym == SDLK_KP_ENTER) {
                            target->insertReturn();
                        }
                    }
                    break;
                case SDL_RENDER_DEVICE_RESET:
                    // The desktop lost the GL context: rebuild everything drawn and tell the
                    // app ("event_renderer_recreated").
                    director.recreateRenderer();
                    break;
                default:
                    break;
            }
        }
        // Goes back to SDL_WaitEvent. Tasks posted to the director's main thread queue wait as
        // well, since drawFrame is what runs them.
        if (hidden) continue;
        const uint64_t now = SDL_GetPerformanceCounter();
        // Limits the step after a stall: a 2 second hang moves schedules and fades on by 0.25
        // seconds.
        const float dt =
            std::min(0.25f, static_cast<float>(now - last) / static_cast<float>(frequency));
        last = now;
        director.drawFrame(dt);
        // Vsync usually paces us; without it (or while hidden) sleep the rest.
        const uint64_t spent = SDL_GetPerformanceCounter() - now;
        // The test also keeps the unsigned subtraction from wrapping. At 1,000,000 ticks a second
        // a frame is 16666 ticks; after 5000 spent, the remaining 11666 give an 11 ms sleep,
        // rounded down.
        if (spent < frameTicks)
            SDL_Delay(static_cast<uint32_t>((frameTicks - spent) * 1000 / frequency));
    }
    SDL_StopTextInput();
}

}  // namespace stage
