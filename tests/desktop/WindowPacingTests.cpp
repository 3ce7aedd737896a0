// A window that loses the input focus drops to a few frames a second. Needs a display (the
// ctest entry runs it under Xvfb); skipped without one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "app/desktop/DesktopApp.h"
#include "engine/core/Runtime.h"

namespace {

TEST(WindowPacing, AnUnfocusedWindowDrawsAtMostTenFramesASecond) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Tarn::Desktop::DesktopOptions o;
    o.width = 160;
    o.height = 240;
    o.seconds = 30;  // a safety net: the hook below ends the run
    o.vsync = false;
    o.demoScene = true;
    Tarn::Desktop::DesktopApp app(o);
    if (app.headless()) GTEST_SKIP() << "no window";
    engine::Runtime& rt = app.runtime();
    bool sent = false;
    double lostAt = -1, start = -1;
    long framesAtLoss = 0;
    rt.AddHook(engine::FramePhase::Update, [&](float) {
        double now = rt.realSeconds();
        if (start < 0) start = now;
        // After a second and 30 frames in front (a loaded machine draws slower) the window is
        // told it lost the focus, as another window taking it would (Xvfb without a window
        // manager does not move the focus reliably).
        if (!sent && now - start > 1.0 && app.framesDrawn() > 30) {
            EXPECT_NE(rt.frameRateCap, Tarn::Desktop::kUnfocusedFrameRate);
            sent = true;
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            SDL_PushEvent(&e);
        }
        if (sent && lostAt < 0 && rt.frameRateCap == Tarn::Desktop::kUnfocusedFrameRate) {
            lostAt = now;
            framesAtLoss = app.framesDrawn();
        }
        if (lostAt > 0 && now - lostAt > 1.5) {
            SDL_Event q{};
            q.type = SDL_QUIT;
            SDL_PushEvent(&q);
        }
    });
    double end = 0;
    app.onQuit = [&] { end = rt.realSeconds(); };
    ASSERT_EQ(app.Run(), 0);
    ASSERT_GT(lostAt, 0) << "the window never lost the focus";
    // Behind, at most 10 a second (one frame of slack).
    double behind = end - lostAt;
    long drawnBehind = app.framesDrawn() - framesAtLoss;
    EXPECT_GT(behind, 0.8);
    EXPECT_LE(drawnBehind, static_cast<long>(behind * Tarn::Desktop::kUnfocusedFrameRate) + 1);
    EXPECT_GE(drawnBehind, 3);  // slowed down, not stopped
}

}  // namespace
