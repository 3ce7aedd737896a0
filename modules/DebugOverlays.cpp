/*
 * Two on-screen viewers that share one life cycle: Awake adds a draw callback to the runtime's GUI
 * passes, the callback calls OnGUI while the object is there and shown, and OnDestroy removes it
 * by the stored id. The frame-rate figure is measured in Update and merely drawn in OnGUI. The log
 * viewer also listens to the log from Awake on, so lines gathered while it is hidden are there
 * once Show is called.
 */
#include "modules/DebugOverlays.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/ui/GuiPasses.h"

namespace _TarnModules {

void FpsOverlay::Awake() {
    if (engine::Runtime* rt = engine::Runtime::Current())
        m_Pass = rt->Service<engine::GuiPasses>().Add([ref = engine::Ref<FpsOverlay>(this)](engine::Imgui& gui) {
            if (ref && ref->isActiveAndEnabled()) ref->OnGUI(gui);
        });
}

void FpsOverlay::OnDestroy() {
    if (m_Pass)
        if (engine::Runtime* rt = engine::Runtime::Current()) rt->Service<engine::GuiPasses>().Remove(m_Pass);
}

void FpsOverlay::Update() {
    float dt = engine::Time::rawDeltaTime();
    // A zero delta would divide by zero below. The first measured frame sets the figure directly;
    // later ones move it part of the way: at 40 with a delta of 0.02 the target is 50 and the
    // weight 0.04, giving 40.4.
    if (dt <= 0) return;
    // Smoothed over about half a second, so the figure can be read.
    m_Fps = m_Fps == 0 ? 1 / dt : m_Fps + (1 / dt - m_Fps) * std::min(1.0f, dt * 2);
}

void FpsOverlay::OnGUI(engine::Imgui& gui) {
    engine::GUIStyle style;
    style.fontSize = static_cast<int>(gui.ScreenSize().x / 27);
    style.alignment = engine::TextAlign::MiddleLeft;
    style.background = engine::Color(0, 0, 0, 0.6f);
    // On a screen 1080 wide the font is 40, so the box is 240 by 80 and ends 20 above the bottom
    // edge.
    gui.Label({10, gui.ScreenSize().y - 2.5f * style.fontSize, 6.0f * style.fontSize, 2.0f * style.fontSize},
              "FPS: " + std::to_string(static_cast<int>(std::lround(m_Fps))), &style);
}

void LogReporter::Awake() {
    m_Listener = engine::Log::AddListener(
        [ref = engine::Ref<LogReporter>(this)](const std::string& message, const std::string&, engine::LogType type) {
            if (!ref) return;
            const char* tag = type == engine::LogType::Error || type == engine::LogType::Exception ? "E "
                              : type == engine::LogType::Warning                                    ? "W "
                                                                                                    : "  ";
            ref->m_Lines.push_back(tag + message);
            // One line comes in per message, so dropping one from the front is enough to hold the
            // limit.
            if (ref->m_Lines.size() > kKeep) ref->m_Lines.pop_front();
        });
    if (engine::Runtime* rt = engine::Runtime::Current())
        m_Pass = rt->Service<engine::GuiPasses>().Add([ref = engine::Ref<LogReporter>(this)](engine::Imgui& gui) {
            if (ref && ref->visible) ref->OnGUI(gui);
        });
}

void LogReporter::OnDestroy() {
    engine::Log::RemoveListener(m_Listener);
    if (m_Pass)
        if (engine::Runtime* rt = engine::Runtime::Current()) rt->Service<engine::GuiPasses>().Remove(m_Pass);
}

void LogReporter::Show() {
    visible = true;
    m_Scroll = {0, 1e9f};  // the newest lines
}

void LogReporter::OnGUI(engine::Imgui& gui) {
    engine::Vector2 s = gui.ScreenSize();
    int font = static_cast<int>(s.x / 40);
    engine::GUIStyle tint, text, button;
    tint.background = engine::Color(0, 0, 0, 0.85f);
    text.fontSize = font;
    text.alignment = engine::TextAlign::UpperLeft;
    button.fontSize = static_cast<int>(s.x / 27);
    gui.Box({0, 0, s.x, s.y}, "", &tint);
    // Handled before the scroll view is opened, so the early return leaves no BeginScrollView
    // without its EndScrollView.
    if (gui.Button({20, 20, 0.3f * s.x, 2.0f * button.fontSize}, "Close Log", &button)) {
        visible = false;
        return;
    }
    float line = 1.4f * font, top = 40 + 2.0f * button.fontSize;
    // The content is at least as tall as the view, even with few lines.
    float height = std::max(s.y - top, line * static_cast<float>(m_Lines.size()));
    m_Scroll = gui.BeginScrollView({0, top, s.x, s.y - top}, m_Scroll, {0, 0, s.x - 0.05f * s.x, height});
    float y = 0;
    for (const auto& l : m_Lines) {
        gui.Label({10, y, s.x - 0.05f * s.x - 20, line}, l, &text);
        y += line;
    }
    gui.EndScrollView();
}

}  // namespace _TarnModules
