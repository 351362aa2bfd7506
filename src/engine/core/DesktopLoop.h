#pragma once
// The desktop frame loop: SDL events in, frames out at 60 per second.
// Window hidden or minimised: onBackground (the app pauses the director) and no
// frames are drawn until it is shown or restored again (onForeground); the loop
// then sleeps in SDL_WaitEvent, so it costs no CPU. Mouse and touch screen become touches
// (see MouseTouches); typed text and Return/Backspace go to the director's
// text input target. Returns when the window is closed or the director is
// asked to quit.

#include <functional>

#include "engine/core/Director.h"
#include "engine/gl/WindowContext.h"

namespace stage {

struct DesktopHooks {
    std::function<void()> onBackground;  // default: director.pause()
    std::function<void()> onForeground;  // default: director.resume()
};

void runDesktopLoop(Director& director, gl::WindowContext& window, DesktopHooks hooks = {});

}  // namespace stage
