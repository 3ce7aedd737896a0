#pragma once
// The console's two viewers: the frame-rate overlay and the in-game log viewer. Both draw through
// the immediate-mode GUI while their object is active.
#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Imgui.h"

namespace _TarnModules {

class FpsOverlay : public engine::Component {
public:
    float fps() const { return m_Fps; }
    void OnGUI(engine::Imgui& gui);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    float m_Fps = 0;
    int m_Pass = 0;
};

class LogReporter : public engine::Component {
public:
    static constexpr std::size_t kKeep = 300;  // lines kept, newest last
    const std::deque<std::string>& lines() const { return m_Lines; }
    // It listens from its creation and draws only while shown.
    bool visible = false;
    void Show();
    void OnGUI(engine::Imgui& gui);

    void Awake() override;
    void OnDestroy() override;

private:
    std::deque<std::string> m_Lines;
    engine::Vector2 m_Scroll;
    int m_Listener = 0;
    int m_Pass = 0;
};

}  // namespace _TarnModules
