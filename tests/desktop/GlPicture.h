#pragma once
// ImGui draw data to pixels through the real OpenGL backend on a windowless context, for tests.
// Skip the test when Context() is null (no EGL driver).
#include <GL/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "app/desktop/GuiLayer.h"
#include "app/desktop/OffscreenGl.h"

namespace Tarn::Desktop::Testing {

inline HeadlessGlContext* SharedGlContext() {
    static HeadlessGlContext* ctx = [] {
        auto* c = new HeadlessGlContext;  // lives for the test binary
        return c->Init() ? c : nullptr;
    }();
    if (ctx) ctx->MakeCurrent();
    return ctx;
}

// The GL backend bound to one GuiLayer's ImGui context for the object's lifetime.
class GuiPicture {
public:
    explicit GuiPicture(GuiLayer& gui) : m_Gui(gui) { m_Ok = SharedGlContext() && ImGui_ImplOpenGL3_Init("#version 330 core"); }
    ~GuiPicture() {
        if (!m_Ok) return;
        m_Target.Release();
        ImGui_ImplOpenGL3_Shutdown();
    }
    bool ok() const { return m_Ok; }
    void NewFrame(int w, int h) {
        m_Gui.PrepareHeadlessFrame({static_cast<float>(w), static_cast<float>(h)}, 1.0f / 60);
        ImGui_ImplOpenGL3_NewFrame();
        m_Gui.NewFrame();
    }
    // Renders the finished frame on black.
    engine::Bitmap Render(int w, int h) {
        ImDrawData* data = m_Gui.Finish();
        m_Target.Bind(w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(data);
        return m_Target.Read();
    }

private:
    GuiLayer& m_Gui;
    PictureTarget m_Target;
    bool m_Ok = false;
};

}  // namespace Tarn::Desktop::Testing
