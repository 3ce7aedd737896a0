#pragma once
// The desktop front end: an SDL2 window with an OpenGL context, the engine's frame loop, SDL input
// into the engine, the renderer, the developer console on Dear ImGui, and screenshots. With
// `headless` (or when no display is available) it runs on a manual clock and draws screenshots
// with the same OpenGL renderer on a windowless Mesa context.
//
//   Tarn::Desktop::DesktopOptions opt;  opt.seconds = 1;  opt.screenshot = "out.png";
//   Tarn::Desktop::DesktopApp app(opt);
//   app.onQuit = [&] { save(); };
//   return app.Run();
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Runtime;
}
union SDL_Event;

namespace Tarn::Desktop {

struct DesktopOptions {
    int width = 540, height = 960;  // window (or picture) size, portrait
    bool headless = false;
    double seconds = -1;       // how long to run; < 0: until the window closes (headless: 3 s)
    std::string screenshot;    // PNG written once `seconds` have passed, then the run ends
    bool vsync = true;
    int frameRateCap = 60;  // the runtime's pacing (also without vsync)
    std::string title = "Tarn";
    bool demoScene = false;    // the demo scene even when the game registered its own
};

using SceneBuilder = std::function<void(engine::Runtime&)>;

// Frames a second while the window is open but not focused.
inline constexpr int kUnfocusedFrameRate = 10;

class DesktopApp {
public:
    explicit DesktopApp(DesktopOptions options);
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    engine::Runtime& runtime() { return *m_Runtime; }
    const DesktopOptions& options() const { return m_Options; }
    // True when running without a window (asked for, or no display).
    bool headless() const { return m_Options.headless; }

    // Overrides the registered scene builder for this app.
    void SetSceneBuilder(SceneBuilder builder) { m_Builder = std::move(builder); }

    // The window was closed or the run ended: the place to save data.
    std::function<void()> onQuit;
    // Minimised (true) or restored (false); while minimised nothing runs or draws (the loop
    // waits for window events).
    std::function<void(bool paused)> onPause;

    // Builds the scene and runs until the window closes or `seconds` pass. 0 on success, 1 when
    // the window, the context or the screenshot failed.
    int Run();

    // Ends the run after the current frame with this exit code (a script that finished or failed).
    void RequestExit(int exitCode) { m_ExitCode = exitCode; }

    // Draws the current scene (3D, UI, console) into an offscreen picture and writes a PNG: with
    // the window's context when there is one, otherwise a windowless one.
    bool Screenshot(const std::filesystem::path& file);
    // GL draw calls of the last frame or picture drawn.
    int lastDrawCalls() const { return m_LastDrawCalls; }
    // Frames drawn in the window so far.
    long framesDrawn() const { return m_FramesDrawn; }

private:
    int RunHeadless();
    int RunWindow();
    // The window run's steps: the window, its context, the renderer, console, input, device and
    // sound attached to the runtime (and taken back), one event, one drawn frame.
    bool OpenWindow();
    bool CreateContext();
    bool AttachWindow();
    void DetachWindow();
    void FitWindowSize();
    void HandleWindowEvent(const SDL_Event& e);
    void DrawWindowFrame();
    bool WindowStep();  // one turn of the window's loop; false once the run is over
    void SetPaused(bool paused);
    void SetFocused(bool focused);
    bool TimeIsUp() const;  // a timed run has lasted its seconds
    void BuildScene();

    DesktopOptions m_Options;
    std::unique_ptr<engine::Runtime> m_Runtime;
    SceneBuilder m_Builder;
    struct Window;
    std::unique_ptr<Window> m_Window;
    struct Offscreen;
    std::unique_ptr<Offscreen> m_Offscreen;
    int m_LastDrawCalls = 0;
    long m_FramesDrawn = 0;
    std::chrono::steady_clock::time_point m_Created = std::chrono::steady_clock::now();
    bool m_SdlUp = false;
    std::optional<int> m_ExitCode;
};

}  // namespace Tarn::Desktop
