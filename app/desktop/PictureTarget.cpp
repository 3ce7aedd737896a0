/*
 * Draws go into a multisampled framebuffer, which Read resolves into a single-sampled one and
 * copies to memory. Bind must come before drawing and Read after it, with the same GL context
 * current throughout, including when the target is released or destroyed. The stored size and
 * framebuffer name decide whether Bind can reuse the buffers.
 */
#include "app/desktop/OffscreenGl.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tarn::Desktop {

// Skips names that are zero and zeroes them afterwards, so it can be called repeatedly, and a
// target that was never bound makes no GL calls when destroyed.
void PictureTarget::Release() {
    if (m_Fbo) glDeleteFramebuffers(1, &m_Fbo);
    if (m_ResolveFbo) glDeleteFramebuffers(1, &m_ResolveFbo);
    if (m_Color) glDeleteRenderbuffers(1, &m_Color);
    if (m_Depth) glDeleteRenderbuffers(1, &m_Depth);
    if (m_ResolveColor) glDeleteRenderbuffers(1, &m_ResolveColor);
    m_Fbo = m_ResolveFbo = m_Color = m_Depth = m_ResolveColor = 0;
    m_W = m_H = 0;
}

void PictureTarget::Bind(int w, int h) {
    // New buffers have undefined contents and reused ones keep the last picture, so the caller
    // clears after binding.
    if (w != m_W || h != m_H || !m_Fbo) {
        Release();
        m_W = w;
        m_H = h;
        // 4 samples, as the window asks for: edges look the same in both.
        glGenRenderbuffers(1, &m_Color);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &m_Depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, w, h);
        glGenFramebuffers(1, &m_Fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
        glGenRenderbuffers(1, &m_ResolveColor);
        glBindRenderbuffer(GL_RENDERBUFFER, m_ResolveColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glGenFramebuffers(1, &m_ResolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_ResolveFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ResolveColor);
    }
    // Needed on both paths: creation leaves the resolve framebuffer bound, and reuse may find
    // another one bound.
    glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
    glViewport(0, 0, w, h);
}

engine::Bitmap PictureTarget::Read() {
    engine::Bitmap img(m_W, m_H);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_ResolveFbo);
    // glReadPixels cannot read a multisampled framebuffer, so the samples are first averaged into
    // the resolve buffer. Both rectangles have the same size, as a multisample blit requires.
    glBlitFramebuffer(0, 0, m_W, m_H, 0, 0, m_W, m_H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ResolveFbo);
    std::vector<std::uint8_t> raw(img.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_W, m_H, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // Bytes per row without padding. With a height of 4, output row 0 comes from GL row 3.
    size_t stride = static_cast<size_t>(m_W) * 4;
    for (int y = 0; y < m_H; ++y)  // GL rows run bottom to top
        std::copy_n(&raw[static_cast<size_t>(m_H - 1 - y) * stride], stride, &img.rgba[static_cast<size_t>(y) * stride]);
    // Blending can leave alpha below 255, which would make the saved picture partly transparent.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return img;
}

}  // namespace Tarn::Desktop
