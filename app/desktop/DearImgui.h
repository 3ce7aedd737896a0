#pragma once
// engine::Imgui on Dear ImGui. Controls outside any window go into a transparent full-screen
// host window opened on first use in a pass, so a pass that draws nothing leaves the screen
// (and the pointer) alone.
#include <map>
#include <string>
#include <vector>

#include "engine/ui/Imgui.h"

struct ImFont;
struct ImGuiWindow;

namespace Tarn::Desktop {

class DearImgui : public engine::Imgui {
public:
    explicit DearImgui(ImFont* font) : m_Font(font) {}

    void BeginPass();
    void EndPass();
    // Whether the last pass's controls or windows (not the empty host area) are under the pointer.
    bool pointerOverControls() const { return m_PointerOver; }
    // Controls drawn in the last pass.
    int controlCount() const { return m_Controls; }

    engine::Vector2 ScreenSize() const override;
    engine::Vector2 CalcSize(std::string_view text, const engine::GUIStyle* style = nullptr) const override;
    void Box(engine::Rect rect, std::string_view text = {}, const engine::GUIStyle* style = nullptr) override;
    bool Button(engine::Rect rect, std::string_view text, const engine::GUIStyle* style = nullptr) override;
    void Label(engine::Rect rect, std::string_view text, const engine::GUIStyle* style = nullptr) override;
    std::string TextField(engine::Rect rect, std::string_view text, const engine::GUIStyle* style = nullptr) override;
    bool Toggle(engine::Rect rect, bool value, std::string_view text, const engine::GUIStyle* style = nullptr) override;
    engine::Vector2 BeginScrollView(engine::Rect position, engine::Vector2 scrollPosition, engine::Rect viewRect,
                                    const engine::ScrollViewOptions& options = {}) override;
    void EndScrollView() override;
    engine::Rect BeginWindow(int id, engine::Rect rect, std::string_view title = {},
                             const engine::GUIStyle* style = nullptr) override;
    void EndWindow() override;
    void BeginHorizontal() override;
    void EndHorizontal() override;
    void BeginVertical() override;
    void EndVertical() override;

private:
    void Place(engine::Rect rect);  // host window if needed, cursor at the rect, a fresh id
    float FontSize(const engine::GUIStyle* style) const;
    unsigned Tint(engine::Color c) const;
    void DrawText(engine::Rect screen, std::string_view text, const engine::GUIStyle* style, engine::TextAlign fallback);
    engine::Rect ScreenRect(engine::Rect rect) const;

    ImFont* m_Font;
    bool m_HostOpen = false;
    ImGuiWindow* m_Host = nullptr;
    int m_Ids = 0;
    int m_Controls = 0;
    bool m_PointerOver = false;
    struct Frame {
        float dx, dy;  // added to control rectangles (scroll views: minus the view's origin)
        engine::Rect view;
        int id;
        bool window;  // a window, else a scroll view
    };
    std::vector<Frame> m_Frames;
    std::map<int, engine::Rect> m_WindowRects;   // as last returned
    std::map<int, engine::Vector2> m_Scrolls;    // as last returned, by scroll view id
    int m_ScrollViews = 0;
};

}  // namespace Tarn::Desktop
