// The browser has no windowless OpenGL: pictures there are drawn with the page's own WebGL
// context (the window's picture target), never headless.
#include "app/desktop/OffscreenGl.h"

namespace Tarn::Desktop {

HeadlessGlContext::~HeadlessGlContext() = default;

bool HeadlessGlContext::Init() {
    m_Error = "no windowless OpenGL in the browser";
    return false;
}

void HeadlessGlContext::MakeCurrent() {}

}  // namespace Tarn::Desktop
