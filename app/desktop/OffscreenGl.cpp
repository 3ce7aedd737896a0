/*
 * Opens a display, chooses a config, creates a context and makes it current, with each step
 * relying on the one before. Init stores each handle as soon as it exists, so when a later step
 * fails, the destructor can still release what was made. MakeCurrent passes the stored handles to
 * EGL and reports nothing itself, so Init checks the result by asking which context is current.
 */
#include "app/desktop/OffscreenGl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tarn::Desktop {
namespace {

// eglGetError returns the error of the latest EGL call and resets it, so this must run before any
// other EGL call on the thread.
std::string EglError(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return buf;
}

// Matches whole names in a space-separated list: a hit counts only between spaces or the ends of
// the list, so "EGL_KHR_image" is not found in "EGL_KHR_image_base". A null list has no
// extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

}  // namespace

HeadlessGlContext::~HeadlessGlContext() {
    auto dpy = static_cast<EGLDisplay>(m_Display);
    if (!dpy) return;
    // Unbinds first, because EGL only marks a context or surface for deletion while it is current.
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_Context) eglDestroyContext(dpy, static_cast<EGLContext>(m_Context));
    if (m_Surface) eglDestroySurface(dpy, static_cast<EGLSurface>(m_Surface));
    eglTerminate(dpy);
}

bool HeadlessGlContext::Init() {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // Surfaceless first: it needs no display server at all.
    if (HasExtension(clientExts, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    // Without the extension, its entry point or a display from it, the default display is tried
    // instead.
    bool surfaceless = dpy != EGL_NO_DISPLAY;
    if (!surfaceless) dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
        m_Error = EglError("eglInitialize");
        return false;
    }
    // Stored only once initialised: a null m_Display tells the destructor there is nothing to
    // terminate.
    m_Display = dpy;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        m_Error = EglError("eglBindAPI(OpenGL)");
        return false;
    }
    bool noSurface = HasExtension(eglQueryString(dpy, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    // A surface type of 0 accepts any config. Leaving the attribute out would ask for window
    // support, EGL's default.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, noSurface ? 0 : EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
        m_Error = EglError("eglChooseConfig");
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT) {
        m_Error = EglError("eglCreateContext(OpenGL 3.3 core)");
        return false;
    }
    m_Context = ctx;
    // The pbuffer only gives the context something to be current on, so its size does not limit
    // the pictures.
    if (!noSurface) {
        const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        EGLSurface s = eglCreatePbufferSurface(dpy, config, pbuffer);
        if (s == EGL_NO_SURFACE) {
            m_Error = EglError("eglCreatePbufferSurface");
            return false;
        }
        m_Surface = s;
    }
    MakeCurrent();
    if (eglGetCurrentContext() != ctx) {
        m_Error = EglError("eglMakeCurrent");
        return false;
    }
    return true;
}

void HeadlessGlContext::MakeCurrent() {
    auto s = m_Surface ? static_cast<EGLSurface>(m_Surface) : EGL_NO_SURFACE;
    eglMakeCurrent(static_cast<EGLDisplay>(m_Display), s, s, static_cast<EGLContext>(m_Context));
}
}  // namespace Tarn::Desktop
