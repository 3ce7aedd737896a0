// The browser drives the frames (requestAnimationFrame); nothing may block or sleep in them.
#include "app/desktop/WindowPlatform.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"

namespace Tarn::Desktop {
namespace {

// Beyond two pixels per CSS pixel a phone's fill rate goes to detail nobody sees.
constexpr double kMaxPixelRatio = 2;

struct Loop {
    std::function<bool()> step;
    std::function<void()> done;
};

void Tick(void* arg) {
    auto* loop = static_cast<Loop*>(arg);
    if (loop->step()) return;
    emscripten_cancel_main_loop();
    loop->done();
}

}  // namespace

void RunFrameLoop(engine::Runtime& rt, std::function<bool()> step, std::function<void()> done) {
    rt.frameRateCap = -1;  // the browser paces; a sleep here would hold the page
    // Lives as long as the page: the loop outlasts this call's stack.
    auto* loop = new Loop{std::move(step), std::move(done)};
    emscripten_set_main_loop_arg(Tick, loop, 0, 1);
}

void WaitForWindowEvent(int) {}

void DrawableSize(SDL_Window*, int& width, int& height) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    const double ratio = std::min(kMaxPixelRatio, std::max(1.0, emscripten_get_device_pixel_ratio()));
    const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    int curW = 0, curH = 0;
    emscripten_get_canvas_element_size("#canvas", &curW, &curH);
    if (curW != w || curH != h) emscripten_set_canvas_element_size("#canvas", w, h);
    width = w;
    height = h;
}

void PaceFrames(engine::Runtime& rt, int fps) {
    rt.frameRateCap = -1;
    if (fps <= 0 || fps >= 60) emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    else emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 1000 / fps);
}

bool GlesOnly() { return true; }

}  // namespace Tarn::Desktop
