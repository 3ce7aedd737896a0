#pragma once
// The Dear ImGui side of a frame: the context and fonts, the game's UI canvases drawn into the
// background draw list (sprites and text), and the developer console's passes through
// engine::Imgui on top. Both renderers consume the resulting draw data.
#include <memory>
#include <vector>

#include "engine/core/Math.h"

struct ImDrawData;
struct ImFont;
struct ImVec2;
struct ImGuiContext;

namespace engine {
class GuiPasses;
class Imgui;
class Runtime;
class Scene;
struct UIDrawItem;
}  // namespace engine

namespace Tarn::Desktop {

class DearImgui;
class UiSprites;

class GuiLayer {
public:
    GuiLayer();
    ~GuiLayer();
    GuiLayer(const GuiLayer&) = delete;
    GuiLayer& operator=(const GuiLayer&) = delete;

    // Without a platform backend (headless): sets the display size and the frame's delta.
    void PrepareHeadlessFrame(engine::Vector2 displaySize, float dt);
    // Between ImGui::NewFrame and Finish: the UI items (screen pixels, bottom-left origin), then
    // the GUI passes. screenHeight is the screen height in pixels; pointsPerPixel converts screen
    // pixels to ImGui's points (1 / the framebuffer scale of a high-density window).
    void NewFrame();
    void DrawUi(const std::vector<engine::UIDrawItem>& items, float screenHeight, float pointsPerPixel = 1);
    // Every drawing canvas of the scene.
    void DrawSceneUi(const engine::Scene& scene, float screenHeight, float pointsPerPixel = 1);
    void RunPasses(engine::GuiPasses* passes);
    ImDrawData* Finish();

    engine::Imgui& imgui();
    // Whether the console wants the pointer or the keyboard (the game should not see them).
    bool wantsPointer() const { return m_WantPointer; }
    bool wantsKeyboard() const;

    ImFont* uiFont(bool bold) const { return bold ? m_UiBold : m_UiRegular; }
    ImFont* consoleFont() const { return m_Console; }
    // The icon font, or null when its file is missing (icons are then left out).
    ImFont* iconFont() const { return m_Icons; }

private:
    void DrawText(const engine::UIDrawItem& item, float screenHeight, float pxScale);
    void DrawRadial(const engine::UIDrawItem& item, const ImVec2* corners);

    ImGuiContext* m_Context = nullptr;
    ImFont* m_Console = nullptr;
    ImFont* m_UiRegular = nullptr;
    ImFont* m_UiBold = nullptr;
    ImFont* m_Icons = nullptr;
    std::unique_ptr<UiSprites> m_Sprites;
    std::unique_ptr<DearImgui> m_Imgui;
    bool m_WantPointer = false;
};

}  // namespace Tarn::Desktop
