/*
 * Runs the engine on a desktop machine, in an SDL window with an OpenGL context or headless
 * without one. The constructor settles the mode and the clock, and Run falls back to headless if
 * no window or context can be made. In a window, WindowStep pumps events and runs one engine
 * frame, whose render hook calls DrawWindowFrame; headless, the engine runs for a set time and
 * Screenshot can draw a picture at the end. Both modes share the runtime and stop early once
 * m_ExitCode is set.
 */
#include "app/desktop/DesktopApp.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "app/desktop/DemoScene.h"
#include "app/desktop/DesktopDevice.h"
#include "app/desktop/GlRenderer.h"
#include "app/desktop/GuiLayer.h"
#include "app/desktop/SceneDraw.h"
#include "app/desktop/SdlInput.h"
#include "app/desktop/SdlSound.h"
#include "app/desktop/OffscreenGl.h"
#include "app/desktop/WindowPlatform.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Device.h"
#include "engine/platform/Sound.h"
#include "engine/ui/GuiPasses.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"

namespace Tarn::Desktop {
namespace {

void Info(const std::string& s) { engine::Log::Info("Desktop: " + s); }

}  // namespace

// RunWindow fills this in step by step and may give up halfway, so the destructor has to cope with
// parts that were never set up.
struct DesktopApp::Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool es = false;
    GlRenderer gl;
    std::unique_ptr<GuiLayer> gui;
    std::shared_ptr<SdlInputSource> input = std::make_shared<SdlInputSource>();
    bool imguiSdl = false, imguiGl = false;
    bool paused = false;
    bool focused = true;
    int renderHook = 0;
    bool running = true, failed = false;  // the run goes on; a screenshot failed
    double start = 0;                     // real seconds when the scene was built
    PictureTarget picture;  // script screenshots, drawn apart from the window's frame
    std::shared_ptr<SdlSound> sound;

    ~Window() {
        // GL objects can only be deleted with their context current. After that the order runs
        // backwards: the ImGui backends go while gui still exists, the renderer while the context
        // does, and the window last.
        if (context && window) SDL_GL_MakeCurrent(window, context);
        picture.Release();
        if (imguiGl) ImGui_ImplOpenGL3_Shutdown();
        if (imguiSdl) ImGui_ImplSDL2_Shutdown();
        gui.reset();
        gl.Shutdown();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
    }
};

// Headless pictures: a windowless Mesa context with the same renderer and ImGui backend.
struct DesktopApp::Offscreen {
    // Declared first so that it is destroyed last, after the objects that live in it.
    HeadlessGlContext context;
    GlRenderer gl;
    std::unique_ptr<GuiLayer> gui;
    PictureTarget picture;
    bool imguiGl = false;

    ~Offscreen() {
        context.MakeCurrent();
        picture.Release();
        if (imguiGl && gui) ImGui_ImplOpenGL3_Shutdown();
        gui.reset();
        gl.Shutdown();
    }
};

DesktopApp::DesktopApp(DesktopOptions options) : m_Options(std::move(options)) {
    if (!m_Options.headless) {
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // mouse stays mouse; the engine can treat it as a touch
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "tarn: no display (%s), drawing headless\n", SDL_GetError());
            m_Options.headless = true;
        } else {
            // Set even if the driver below turns out to be unusable, as SDL is initialised and the
            // destructor has to shut it down.
            m_SdlUp = true;
            // With no display SDL falls back to an invisible window; nobody could close it.
            const char* driver = SDL_GetCurrentVideoDriver();
            if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
                std::fprintf(stderr, "tarn: no display, running the game headless\n");
                m_Options.headless = true;
            }
        }
    }
    // Has to follow the display test above, which can still switch to headless. A later fallback
    // in Run keeps the default clock chosen here.
    if (m_Options.headless) m_Runtime = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
    else m_Runtime = std::make_unique<engine::Runtime>();
    m_Runtime->frameRateCap = m_Options.frameRateCap;
    engine::Screen::SetResolution(m_Options.width, m_Options.height);
}

DesktopApp::~DesktopApp() {
    // The hook's lambda captures this and draws through m_Window, so it goes first. SDL_Quit comes
    // last, once window and context are gone.
    if (m_Window && m_Window->renderHook) m_Runtime->RemoveHook(m_Window->renderHook);
    m_Window.reset();
    m_Offscreen.reset();
    m_Runtime.reset();
    if (m_SdlUp) SDL_Quit();
}

void DesktopApp::BuildScene() {
    if (m_Builder && !m_Options.demoScene) m_Builder(*m_Runtime);
    else BuildDemoScene(*m_Runtime);
}

int DesktopApp::Run() {
    if (!m_Options.headless) {
        // Zero or more is the exit status of a windowed run; -1 means nothing was opened and the
        // headless route takes over.
        int rc = RunWindow();
        if (rc >= 0) return rc;
        // No window or context: the run goes on headless, on the real clock.
        std::fprintf(stderr, "tarn: %s, drawing headless\n", SDL_GetError());
        m_Options.headless = true;
    }
    return RunHeadless();
}

int DesktopApp::RunHeadless() {
    engine::Runtime& rt = *m_Runtime;
    // No window: the scripted device stands in, the size of the picture.
    engine::DeviceFacts& facts = rt.Service<engine::DeviceService>().scripted().facts;
    facts.screenWidth = engine::Screen::width();
    facts.screenHeight = engine::Screen::height();
    BuildScene();
    // A negative setting means no limit in a window, but here the run needs an end, so it becomes
    // 3 seconds.
    double seconds = m_Options.seconds >= 0 ? m_Options.seconds : 3.0;
    rt.RunUntil([this] { return m_ExitCode.has_value(); }, seconds);
    int rc = m_ExitCode.value_or(0);
    // No picture is taken if the game ended itself with an exit code. A picture that fails turns
    // the status into 1.
    if (!m_Options.screenshot.empty() && !m_ExitCode) {
        if (Screenshot(m_Options.screenshot)) Info("screenshot written to " + m_Options.screenshot);
        else rc = 1;
    }
    if (onQuit) onQuit();
    return rc;
}

// Draws the scene and its UI once more, into a picture target. It uses the window's context when
// there is one, else an offscreen context that is made on first use and kept for later calls.
bool DesktopApp::Screenshot(const std::filesystem::path& file) {
    engine::Runtime& rt = *m_Runtime;
    GlRenderer* gl = nullptr;
    GuiLayer* gui = nullptr;
    PictureTarget* target = nullptr;
    if (m_Window && m_Window->context && m_Window->gui) {
        SDL_GL_MakeCurrent(m_Window->window, m_Window->context);
        gl = &m_Window->gl;
        gui = m_Window->gui.get();
        target = &m_Window->picture;
    } else {
        if (!m_Offscreen) {
            // Held locally until context and renderer are up: a failure drops it, m_Offscreen
            // stays empty and the next call tries again.
            auto off = std::make_unique<Offscreen>();
            if (!off->context.Init()) {
                std::fprintf(stderr, "tarn: no OpenGL without a window: %s\n", off->context.error().c_str());
                return false;
            }
            if (!off->gl.Init(false)) return false;
            off->gui = std::make_unique<GuiLayer>();
            off->imguiGl = ImGui_ImplOpenGL3_Init("#version 330 core");
            Info(std::string("headless OpenGL context: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
            m_Offscreen = std::move(off);
        }
        m_Offscreen->context.MakeCurrent();
        gl = &m_Offscreen->gl;
        gui = m_Offscreen->gui.get();
        target = &m_Offscreen->picture;
    }
    int w = engine::Screen::width(), h = engine::Screen::height();
    target->Bind(w, h);
    m_LastDrawCalls = gl->DrawViews(CollectViews(rt.scene()), w, h);
    // Gives ImGui the picture's size and the frame time, which in DrawWindowFrame come from the
    // window and the SDL backend.
    gui->PrepareHeadlessFrame({static_cast<float>(w), static_cast<float>(h)}, rt.rawDeltaTime);
    ImGui_ImplOpenGL3_NewFrame();
    gui->NewFrame();
    gui->DrawSceneUi(rt.scene(), static_cast<float>(h));
    gui->RunPasses(&rt.Service<engine::GuiPasses>());
    ImGui_ImplOpenGL3_RenderDrawData(gui->Finish());
    engine::Bitmap picture = target->Read();
    Info("picture drawn with " + std::to_string(m_LastDrawCalls) + " scene draw calls");
    if (!engine::SavePng(file, picture)) {
        std::fprintf(stderr, "tarn: cannot write screenshot %s\n", file.string().c_str());
        return false;
    }
    return true;
}

bool DesktopApp::OpenWindow() {
    Window& win = *m_Window;
    // SDL needs these before SDL_CreateWindow, because the window's pixel format is fixed when it
    // is created.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    auto create = [&] {
        return SDL_CreateWindow(m_Options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_Options.width,
                                m_Options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    };
    // 4× multisampling when the display offers it.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    win.window = create();
    if (!win.window) {
        // Some displays refuse the window altogether when multisampling is asked for, so a second
        // try goes without it.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        win.window = create();
    }
    return win.window != nullptr;
}

bool DesktopApp::CreateContext() {
    Window& win = *m_Window;
    // OpenGL 3.3 core first; GLES 3.0 and a 3.3 compatibility profile when the driver refuses it.
    struct Attempt {
        int profile, major, minor;
        bool es;
        const char* name;
    };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false, "OpenGL 3.3 core"},
                                {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true, "OpenGL ES 3.0"},
                                {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 3, 3, false, "OpenGL 3.3 compatibility"}};
    // TARN_GL_PROFILE=es|compat tries that context first (to check the fallbacks on a capable driver).
    std::vector<Attempt> order(std::begin(attempts), std::end(attempts));
    if (const char* want = std::getenv("TARN_GL_PROFILE")) {
        std::string w = want;
        auto first = std::find_if(order.begin(), order.end(), [&](const Attempt& a) {
            return (w == "es" && a.es) || (w == "compat" && a.profile == SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        });
        // Moves the wanted entry to the front and keeps the others in order: compat gives
        // compatibility, core, ES. An unknown value leaves the list as it is.
        if (first != order.end()) std::rotate(order.begin(), first, first + 1);
    }
    for (const Attempt& a : order) {
        if (GlesOnly() && !a.es) continue;  // WebGL 2 is GLES 3.0, whatever is asked
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        win.context = SDL_GL_CreateContext(win.window);
        if (!win.context) continue;
        // AttachWindow picks the renderer mode and the shader version from this.
        win.es = a.es;
        int depth = 0, samples = 0;
        SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
        Info(std::string(a.name) + " context: " + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
             ", depth bits " + std::to_string(depth) + ", samples " + std::to_string(samples));
        return true;
    }
    return false;
}

bool DesktopApp::AttachWindow() {
    engine::Runtime& rt = *m_Runtime;
    Window& win = *m_Window;
    SDL_GL_MakeCurrent(win.window, win.context);
    if (m_Options.vsync && SDL_GL_SetSwapInterval(1) != 0) Info("no vsync; pacing by the target frame rate");
    if (!m_Options.vsync) SDL_GL_SetSwapInterval(0);
    if (!win.gl.Init(win.es)) return false;
    win.gui = std::make_unique<GuiLayer>();
    // Both backends need the ImGui context, so gui is made first.
    win.imguiSdl = ImGui_ImplSDL2_InitForOpenGL(win.window, win.context);
    win.imguiGl = ImGui_ImplOpenGL3_Init(win.es ? "#version 300 es" : "#version 330 core");
    rt.Service<engine::InputSystem>().AddSource(win.input);
    rt.Service<engine::DeviceService>().Set(std::make_shared<DesktopDevice>());
    // Headless runs never get here: they stay silent.
    win.sound = SdlSound::Open();
    // Sound is optional: without it the service is left as it was.
    if (win.sound) rt.Service<engine::SoundService>().Set(win.sound);
    return true;
}

// Undoes AttachWindow when the loop ends. onQuit is called after input and sound are detached but
// while the device is still set, so a quit handler can still use it. Clearing renderHook keeps the
// destructor from removing the hook twice.
void DesktopApp::DetachWindow() {
    engine::Runtime& rt = *m_Runtime;
    Window& win = *m_Window;
    rt.RemoveHook(win.renderHook);
    win.renderHook = 0;
    rt.Service<engine::InputSystem>().RemoveSource(win.input);
    rt.Service<engine::SoundService>().Set(nullptr);
    if (onQuit) onQuit();
    // The device speaks to the window, which goes before the runtime's scene does.
    rt.Service<engine::DeviceService>().Set(nullptr);
}

// Window units and drawable pixels differ on high-density displays, for example 540 by 960 against
// 1080 by 1920. The input source gets both sizes; the engine's screen is in pixels.
void DesktopApp::FitWindowSize() {
    Window& win = *m_Window;
    int ww, wh, pw, ph;
    SDL_GetWindowSize(win.window, &ww, &wh);
    DrawableSize(win.window, pw, ph);
    win.input->SetSizes(ww, wh, pw, ph);
    engine::Screen::SetResolution(pw, ph);
}

// A negative limit means run until closed. The count starts after BuildScene, so loading time is
// not part of it.
bool DesktopApp::TimeIsUp() const {
    return m_Options.seconds >= 0 && m_Runtime->realSeconds() - m_Window->start >= m_Options.seconds;
}

void DesktopApp::DrawWindowFrame() {
    engine::Runtime& rt = *m_Runtime;
    Window& win = *m_Window;
    if (win.paused) return;
    if (++m_FramesDrawn == 1) {
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_Created).count();
        Info("first frame " + std::to_string(static_cast<int>(ms)) + " ms after start");
    }
    int w = engine::Screen::width(), h = engine::Screen::height();
    m_LastDrawCalls = win.gl.DrawViews(CollectViews(rt.scene()), w, h);
    if (win.imguiGl) ImGui_ImplOpenGL3_NewFrame();
    if (win.imguiSdl) ImGui_ImplSDL2_NewFrame();
    int ww = 1, wh = 1;
    SDL_GetWindowSize(win.window, &ww, &wh);
    // ImGui's SDL backend asks SDL for the drawable, which in the browser is the page's CSS size,
    // not the canvas's pixels: the sizes the frame is drawn at decide instead.
    ImGuiIO& io = ImGui::GetIO();
    // Has to come after the SDL backend's NewFrame, which writes the same fields, and before the
    // GUI's frame starts. A drawable 1080 wide in a window 540 wide gives a scale of 2; max guards
    // against a width of zero.
    io.DisplaySize = {static_cast<float>(ww), static_cast<float>(wh)};
    io.DisplayFramebufferScale = {static_cast<float>(w) / std::max(1, ww), static_cast<float>(h) / std::max(1, wh)};
    win.gui->NewFrame();
    // The last argument goes the other way, from pixels to window units: 540 / 1080 = 0.5.
    win.gui->DrawSceneUi(rt.scene(), static_cast<float>(h), w > 0 ? static_cast<float>(ww) / w : 1.0f);
    win.gui->RunPasses(&rt.Service<engine::GuiPasses>());
    ImDrawData* data = win.gui->Finish();
    if (win.imguiGl) ImGui_ImplOpenGL3_RenderDrawData(data);
    // Saved before the swap, since the back buffer's contents are undefined after it. This frame
    // is still shown, then WindowStep returns false and the loop ends.
    if (TimeIsUp()) {
        if (!m_Options.screenshot.empty()) {
            glFinish();
            if (engine::SavePng(m_Options.screenshot, win.gl.ReadPixels(w, h))) {
                Info("screenshot written to " + m_Options.screenshot);
            } else {
                std::fprintf(stderr, "tarn: cannot write screenshot %s\n", m_Options.screenshot.c_str());
                win.failed = true;
            }
        }
        win.running = false;
    }
    SDL_GL_SwapWindow(win.window);
}

void DesktopApp::SetPaused(bool paused) {
    Window& win = *m_Window;
    // Several events can report the same change, such as minimised and then hidden; onPause hears
    // of it once.
    if (win.paused == paused) return;
    win.paused = paused;
    if (onPause) onPause(paused);
}

void DesktopApp::SetFocused(bool focused) {
    Window& win = *m_Window;
    if (win.focused == focused) return;
    win.focused = focused;
    // In the background the game goes on slowly: a few frames a second are enough to stay
    // current, and the machine is left to the window in front.
    PaceFrames(*m_Runtime, focused ? m_Options.frameRateCap : kUnfocusedFrameRate);
    if (focused) Info("focus back: full frame rate");
    else Info("focus lost: at most " + std::to_string(kUnfocusedFrameRate) + " frames a second");
}

void DesktopApp::HandleWindowEvent(const SDL_Event& e) {
    Window& win = *m_Window;
    // ImGui sees every event, and those without a case below go on to the game's input as well.
    if (win.imguiSdl) ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
        case SDL_QUIT:
            win.running = false;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            SetPaused(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetPaused(false);
            break;
        case SDL_WINDOWEVENT:
            // Focus and visibility are separate: losing focus only slows the game, being minimised
            // or hidden pauses it.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) SetFocused(false);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) SetFocused(true);
            // A browser tab put in the background is hidden, as a minimised window is.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) SetPaused(true);
            else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) SetPaused(false);
            break;
        default:
            win.input->Handle(e);
    }
}

int DesktopApp::RunWindow() {
    engine::Runtime& rt = *m_Runtime;
    m_Window = std::make_unique<Window>();
    // Returning -1 lets Run go headless; after this point a failure is final and gives 1.
    if (!OpenWindow() || !CreateContext()) {
        m_Window.reset();
        return -1;
    }
    if (!AttachWindow()) return 1;
    Window& win = *m_Window;
    // Comes before BuildScene so that the scene is built against the real drawable size, not the
    // requested one.
    FitWindowSize();
    BuildScene();
    win.start = rt.realSeconds();
    // Rendering runs in the frame's render phase, so the runtime's pacing counts it.
    win.renderHook = rt.AddHook(engine::FramePhase::Render, [this](float) { DrawWindowFrame(); });
    RunFrameLoop(rt, [this] { return WindowStep(); }, [this] { DetachWindow(); });
    // The game's own exit code outranks a failed screenshot.
    if (m_ExitCode) return *m_ExitCode;
    return win.failed ? 1 : 0;
}

bool DesktopApp::WindowStep() {
    engine::Runtime& rt = *m_Runtime;
    Window& win = *m_Window;
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleWindowEvent(e);
    // Tested right after the events, so a quit ends the loop without another frame.
    if (!win.running || m_ExitCode) return false;
    // Resize events have no case of their own; asking for the size each step covers them.
    FitWindowSize();
    if (win.paused) {
        // Minimised or hidden: nothing is drawn; wait for the window to come back instead of
        // spinning frames, waking now and then so timed runs still end.
        WaitForWindowEvent(100);
        if (!TimeIsUp()) return true;
        // The time ran out while paused: one more frame runs below, but DrawWindowFrame returns at
        // once, so no screenshot is written.
        win.running = false;
    }
    // Set before the frame so that it holds for this frame's input. The GUI draws in the render
    // phase, so its answers come from the last frame drawn.
    win.input->blockPointer = win.gui->wantsPointer() || rt.Service<engine::GuiPasses>().capturePointer;
    win.input->blockKeyboard = win.gui->wantsKeyboard();
    rt.Frame();
    return win.running;
}

}  // namespace Tarn::Desktop
