#pragma once
// OpenGL without a window: a Mesa context through EGL (surfaceless, or a small pbuffer where the
// driver has no surfaceless platform), and a framebuffer to draw pictures into. Headless runs
// and tests draw with the same GlRenderer and ImGui backend as the window.
#include <memory>
#include <string>

#include "app/desktop/Picture.h"

namespace Tarn::Desktop {

class HeadlessGlContext {
public:
    HeadlessGlContext() = default;
    ~HeadlessGlContext();
    HeadlessGlContext(const HeadlessGlContext&) = delete;
    HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

    // Creates an OpenGL 3.3 core context and makes it current; false with error() set otherwise.
    bool Init();
    void MakeCurrent();
    const std::string& error() const { return m_Error; }

private:
    void* m_Display = nullptr;
    void* m_Context = nullptr;
    void* m_Surface = nullptr;
    std::string m_Error;
};

// A multisampled colour and depth framebuffer of a given size, resolved on read. Needs a
// current context.
class PictureTarget {
public:
    ~PictureTarget() { Release(); }
    // Binds the target for drawing at this size (re-made when the size changes).
    void Bind(int width, int height);
    // Resolves and reads the picture (rows top to bottom), then binds the default framebuffer.
    engine::Bitmap Read();
    void Release();

private:
    unsigned m_Fbo = 0, m_Color = 0, m_Depth = 0, m_ResolveFbo = 0, m_ResolveColor = 0;
    int m_W = 0, m_H = 0;
};

}  // namespace Tarn::Desktop
