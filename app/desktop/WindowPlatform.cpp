/*
 * Desktop side of the window steps: RunFrameLoop calls step in a plain blocking loop, so done has
 * already run when it returns; the other functions are single SDL or runtime settings.
 */
#include "app/desktop/WindowPlatform.h"

#include <SDL.h>

#include "engine/core/Runtime.h"

namespace Tarn::Desktop {

void RunFrameLoop(engine::Runtime&, std::function<bool()> step, std::function<void()> done) {
    while (step()) {
    }
    done();
}

void WaitForWindowEvent(int ms) { SDL_WaitEventTimeout(nullptr, ms); }

void DrawableSize(SDL_Window* window, int& width, int& height) { SDL_GL_GetDrawableSize(window, &width, &height); }

void PaceFrames(engine::Runtime& rt, int fps) { rt.frameRateCap = fps; }

bool GlesOnly() { return false; }

}  // namespace Tarn::Desktop
