#include "app/desktop/GlRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace Tarn::Desktop {
namespace {

using engine::Matrix4x4;

// GLSL kept to what GLES 3.0 accepts; only the version line differs.
const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat3 uNormal;
out vec3 vNormal;
void main() {
    vNormal = uNormal * aNormal;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

const char* kFragment = R"(
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uUnlit;
out vec4 fragColor;
void main() {
    if (uUnlit != 0) { fragColor = uColor; return; }
    float d = max(0.0, -dot(normalize(vNormal), uLightDir));
    vec3 c = uColor.rgb * (uAmbient + uLightColor * d * 0.62);
    fragColor = vec4(min(c, vec3(1.0)), uColor.a);
}
)";

unsigned Compile(GLenum type, const std::string& src) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        engine::Log::Error(std::string("Desktop: shader compile failed: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

bool GlRenderer::Init(bool es) {
    // Positions need full precision: some drivers really compute mediump in 16 bits.
    std::string vh = es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    std::string fh = es ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
    GLuint vs = Compile(GL_VERTEX_SHADER, vh + kVertex), fs = Compile(GL_FRAGMENT_SHADER, fh + kFragment);
    if (!vs || !fs) return false;
    m_Program = glCreateProgram();
    glAttachShader(m_Program, vs);
    glAttachShader(m_Program, fs);
    glLinkProgram(m_Program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(m_Program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(m_Program, sizeof log, nullptr, log);
        engine::Log::Error(std::string("Desktop: shader link failed: ") + log);
        return false;
    }
    m_uMvp = glGetUniformLocation(m_Program, "uMvp");
    m_uNormal = glGetUniformLocation(m_Program, "uNormal");
    m_uColor = glGetUniformLocation(m_Program, "uColor");
    m_uLightDir = glGetUniformLocation(m_Program, "uLightDir");
    m_uLightColor = glGetUniformLocation(m_Program, "uLightColor");
    m_uAmbient = glGetUniformLocation(m_Program, "uAmbient");
    m_uUnlit = glGetUniformLocation(m_Program, "uUnlit");
    for (const std::string& name : PrimitiveNames()) {
        const MeshData& m = PrimitiveMesh(name);
        GpuMesh g;
        glGenVertexArrays(1, &g.vao);
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)), m.vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &g.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(unsigned)), m.indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        g.count = static_cast<int>(m.indices.size());
        m_Meshes[&m] = g;
    }
    glBindVertexArray(0);
    m_Ready = true;
    return true;
}

void GlRenderer::Shutdown() {
    if (!m_Ready) return;
    for (auto& [k, g] : m_Meshes) {
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        glDeleteVertexArrays(1, &g.vao);
    }
    m_Meshes.clear();
    glDeleteProgram(m_Program);
    m_Ready = false;
}

void GlRenderer::DrawViews(const std::vector<CameraView>& views, int drawableW, int drawableH, const SceneLight& light) {
    glViewport(0, 0, drawableW, drawableH);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_Ready) return;
    glUseProgram(m_Program);
    glUniform3f(m_uLightDir, light.direction.x, light.direction.y, light.direction.z);
    glUniform3f(m_uLightColor, light.color.r, light.color.g, light.color.b);
    glUniform3f(m_uAmbient, light.ambient.r, light.ambient.g, light.ambient.b);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);  // the world is left-handed; both faces of every primitive are drawn
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (const CameraView& v : views) {
        auto x = static_cast<GLint>(v.pixelRect.x), y = static_cast<GLint>(v.pixelRect.y);
        auto w = static_cast<GLsizei>(v.pixelRect.width), h = static_cast<GLsizei>(v.pixelRect.height);
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        GLbitfield clear = 0;
        if (v.clearColor) {
            glClearColor(v.background.r, v.background.g, v.background.b, 1);
            clear |= GL_COLOR_BUFFER_BIT;
        }
        if (v.clearDepth) clear |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        if (clear) glClear(clear);
        Matrix4x4 vp = v.projection * v.view;
        for (const DrawItem& item : v.items) {
            auto it = m_Meshes.find(item.mesh);
            if (it == m_Meshes.end()) continue;
            Matrix4x4 mvp = vp * item.model, inv = item.model.Inverse();
            float nm[9];  // inverse transpose of the model's 3x3, column-major
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r) nm[c * 3 + r] = inv.at(c, r);
            glUniformMatrix4fv(m_uMvp, 1, GL_FALSE, mvp.m);
            glUniformMatrix3fv(m_uNormal, 1, GL_FALSE, nm);
            glUniform4f(m_uColor, item.color.r, item.color.g, item.color.b, item.color.a);
            glUniform1i(m_uUnlit, item.unlit ? 1 : 0);
            glDepthMask(item.color.a >= 0.999f ? GL_TRUE : GL_FALSE);
            glBindVertexArray(it->second.vao);
            glDrawElements(GL_TRIANGLES, it->second.count, GL_UNSIGNED_INT, nullptr);
        }
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawableW, drawableH);
}

engine::Bitmap GlRenderer::ReadPixels(int w, int h) const {
    engine::Bitmap img(w, h);
    std::vector<std::uint8_t> raw(img.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)  // GL rows run bottom to top
        std::copy_n(&raw[static_cast<size_t>(h - 1 - y) * stride], stride, &img.rgba[static_cast<size_t>(y) * stride]);
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

}  // namespace Tarn::Desktop
