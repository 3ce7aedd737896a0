#pragma once
// The few steps of the window run that differ between the desktop and the browser page
// (WindowPlatform.cpp, WindowPlatformWeb.cpp): who drives the frames, how big the drawable is,
// how the frame rate is held, which OpenGL the context offers.
#include <functional>

struct SDL_Window;

namespace engine {
class Runtime;
}

namespace Tarn::Desktop {

// Calls step until it returns false, then done. The desktop loops here and returns; the browser
// calls step once per animation frame and this call never returns (the page's frames go on
// after the caller's stack is gone, so whatever step uses must not live on it).
void RunFrameLoop(engine::Runtime& rt, std::function<bool()> step, std::function<void()> done);

// Waits up to ms for a window event while nothing is drawn (the browser waits by itself).
void WaitForWindowEvent(int ms);

// The drawable's size in pixels. The page sizes its canvas here: the CSS size times the device
// pixel ratio, capped so a dense phone screen does not cost four times the pixels.
void DrawableSize(SDL_Window* window, int& width, int& height);

// Holds the frames to at most fps a second.
void PaceFrames(engine::Runtime& rt, int fps);

// Only an OpenGL ES 3.0 context can be had (the browser's WebGL 2).
bool GlesOnly();

}  // namespace Tarn::Desktop
