/*
 * Draws lists of camera views with OpenGL, using a single shader program and instancing. Init
 * compiles the program and uploads each primitive mesh once, storing its buffers under the mesh's
 * address; DrawViews then finds a draw item's buffers by that same address. For each view the
 * items are ordered into batches, written as one instance array to a shared buffer that is
 * refilled per view, and drawn run by run. Init must succeed before anything but a black clear
 * appears, and every call needs the GL context to be current.
 */
#include "app/desktop/GlRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace Tarn::Desktop {
namespace {

using engine::Mat4;

// GLSL kept to what GLES 3.0 accepts; only the version line differs.
// Everything is drawn instanced: per instance the model matrix, its normal matrix, the colour and
// whether it is lit.
const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in float iUnlit;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out float vUnlit;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vColor = iColor;
    vUnlit = iUnlit;
    gl_Position = uViewProj * model * vec4(aPos, 1.0);
}
)";

// Ambient plus one directional light, with a little sky-ground tint so faces turned away from
// the light keep their shape.
const char* kFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in float vUnlit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    if (vUnlit > 0.5) { fragColor = vColor; return; }
    vec3 n = normalize(vNormal);
    float d = max(0.0, -dot(n, uLightDir));
    float sky = 0.5 + 0.5 * n.y;
    vec3 c = vColor.rgb * (uAmbient * (0.8 + 0.35 * sky) + uLightColor * d * 0.62);
    fragColor = vec4(min(c, vec3(1.0)), vColor.a);
}
)";

// One element of the instance buffer: 30 floats, 120 bytes, with no padding. The attribute
// pointers in DrawViews count offsets in floats (model 0, normal 16, colour 25, unlit 29), so a
// field added or moved here needs the same change there and in the vertex shader's locations.
struct Instance {
    float model[16];
    float normal[9];
    float color[4];
    float unlit;
};

// Returns 0 on failure, which GL never uses as a shader name, so Init can test the result
// directly. The driver's message goes to the log.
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
    // GLSL ES gives fragment shaders no default float precision, so this header has to declare one
    // ahead of the shared source.
    std::string fh = es ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
    GLuint vs = Compile(GL_VERTEX_SHADER, vh + kVertex), fs = Compile(GL_FRAGMENT_SHADER, fh + kFragment);
    if (!vs || !fs) return false;
    m_Program = glCreateProgram();
    glAttachShader(m_Program, vs);
    glAttachShader(m_Program, fs);
    glLinkProgram(m_Program);
    // Shaders attached to a program are only marked here; GL frees them when the program itself is
    // deleted.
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
    m_uViewProj = glGetUniformLocation(m_Program, "uViewProj");
    m_uLightDir = glGetUniformLocation(m_Program, "uLightDir");
    m_uLightColor = glGetUniformLocation(m_Program, "uLightColor");
    m_uAmbient = glGetUniformLocation(m_Program, "uAmbient");
    glGenBuffers(1, &m_InstanceVbo);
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
        // The vertex array object records the index buffer binding, so this must happen while
        // g.vao is bound. DrawViews relies on that and binds only the vertex array before drawing.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(unsigned)), m.indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        // Attributes 2 to 10 are the per-instance ones: divisor 1 advances them once per instance
        // instead of once per vertex. Their pointers are left unset here because DrawViews sets
        // them for each batch.
        for (GLuint a = 2; a <= 10; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        g.count = static_cast<int>(m.indices.size());
        // The key is the mesh's address, not its content. A draw item must point at the very
        // object PrimitiveMesh returned, otherwise DrawViews leaves it out.
        m_Meshes[&m] = g;
    }
    glBindVertexArray(0);
    m_Ready = true;
    return true;
}

// Also run by the destructor; m_Ready turns a second call into a no-op. After a successful Init
// the context must still be current here.
void GlRenderer::Shutdown() {
    if (!m_Ready) return;
    for (auto& [k, g] : m_Meshes) {
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        glDeleteVertexArrays(1, &g.vao);
    }
    m_Meshes.clear();
    glDeleteBuffers(1, &m_InstanceVbo);
    m_InstanceVbo = 0;
    glDeleteProgram(m_Program);
    m_Ready = false;
}

int GlRenderer::DrawViews(const std::vector<CameraView>& views, int drawableW, int drawableH, const SceneLight& light) {
    glViewport(0, 0, drawableW, drawableH);
    // glClear obeys the scissor rectangle, so it has to be off for the clear to reach the whole
    // drawable.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_Ready) return 0;
    int calls = 0;
    glUseProgram(m_Program);
    // The direction is the way the light travels: the shader negates the dot product. Only the
    // normal is normalised there, so the length of this vector scales the light's strength.
    glUniform3f(m_uLightDir, light.direction.x, light.direction.y, light.direction.z);
    glUniform3f(m_uLightColor, light.color.r, light.color.g, light.color.b);
    glUniform3f(m_uAmbient, light.ambient.r, light.ambient.g, light.ambient.b);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);  // the world is left-handed; both faces of every primitive are drawn
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glFrontFace(GL_CCW);
    for (const CameraView& v : views) {
        auto x = static_cast<GLint>(v.pixelRect.x), y = static_cast<GLint>(v.pixelRect.y);
        auto w = static_cast<GLsizei>(v.pixelRect.width), h = static_cast<GLsizei>(v.pixelRect.height);
        glViewport(x, y, w, h);
        // The viewport does not limit glClear; the scissor does. Without it, clearing a small view
        // would wipe the views drawn before it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        GLbitfield clear = 0;
        if (v.clearColor) {
            glClearColor(v.background.r, v.background.g, v.background.b, 1);
            clear |= GL_COLOR_BUFFER_BIT;
        }
        if (v.clearDepth) clear |= GL_DEPTH_BUFFER_BIT;
        // Depth clears are ignored while depth writes are off, and the previous view's see-through
        // batches may have left them off.
        glDepthMask(GL_TRUE);
        if (clear) glClear(clear);
        Mat4 vp = v.projection * v.view;
        glUniformMatrix4fv(m_uViewProj, 1, GL_FALSE, vp.m);
        // Opaque items first, grouped by mesh and face mode (order does not matter under the depth
        // test); then the see-through ones in their own order, consecutive alike ones together.
        std::vector<const DrawItem*> order;
        order.reserve(v.items.size());
        for (const DrawItem& item : v.items)
            if (item.color.a >= 0.999f && m_Meshes.count(item.mesh)) order.push_back(&item);
        // Sorting puts equal meshes next to each other so that they share a draw call; the address
        // order itself means nothing. Two figures, each with a cube, a sphere and their shells,
        // make 8 items but only 4 batches.
        std::stable_sort(order.begin(), order.end(), [](const DrawItem* a, const DrawItem* b) {
            if (a->backFacesOnly != b->backFacesOnly) return a->backFacesOnly < b->backFacesOnly;
            return a->mesh < b->mesh;
        });
        // Indices below this are opaque. The see-through items are appended unsorted, since
        // blending depends on the order in which the view lists them.
        size_t opaque = order.size();
        for (const DrawItem& item : v.items)
            if (item.color.a < 0.999f && m_Meshes.count(item.mesh)) order.push_back(&item);
        std::vector<Instance> inst(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const DrawItem& item = *order[i];
            Instance& o = inst[i];
            std::copy_n(item.model.m, 16, o.model);
            // Normals need the inverse transpose to stay perpendicular under uneven scale. With x
            // scaled by 2, the normal (1,1,0) becomes (0.5,1,0) and the tangent (1,-1,0) becomes
            // (2,-1,0); their dot product is still 0. The shader restores the length.
            Mat4 invm = item.model.Inverse();
            for (int c = 0; c < 3; ++c)  // inverse transpose of the model's 3x3, column-major
                for (int r = 0; r < 3; ++r) o.normal[c * 3 + r] = invm.at(c, r);
            o.color[0] = item.color.r, o.color[1] = item.color.g, o.color[2] = item.color.b, o.color[3] = item.color.a;
            o.unlit = item.unlit ? 1.0f : 0.0f;
        }
        // One upload holds all of the view's instances. glBufferData replaces the old storage, so
        // draws already issued for an earlier view keep their data.
        glBindBuffer(GL_ARRAY_BUFFER, m_InstanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inst.size() * sizeof(Instance)), inst.data(), GL_STREAM_DRAW);
        for (size_t i = 0; i < order.size();) {
            const DrawItem& first = *order[i];
            size_t j = i + 1;
            // A batch also ends at the opaque boundary, because the depth mask differs on either
            // side. Opaque A A B followed by a see-through B gives three draws, although the two B
            // items are neighbours.
            while (j < order.size() && (i < opaque) == (j < opaque) && order[j]->mesh == first.mesh &&
                   order[j]->backFacesOnly == first.backFacesOnly)
                ++j;
            const GpuMesh& g = m_Meshes.at(first.mesh);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, m_InstanceVbo);
            // Moves the attribute start to the batch's first instance, since GL 3.3 and GLES 3.0
            // have no base-instance draw. For i = 2 the colour begins at byte 2 * 120 + 25 * 4 =
            // 340.
            auto at = [&](size_t floats) {
                return reinterpret_cast<void*>(i * sizeof(Instance) + floats * sizeof(float));
            };
            const auto stride = static_cast<GLsizei>(sizeof(Instance));
            for (int c = 0; c < 4; ++c) glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride, at(4 * c));
            for (int c = 0; c < 3; ++c) glVertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, stride, at(16 + 3 * c));
            glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(25));
            glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, stride, at(29));
            // Outline shells show only their far side, so the part itself stays in front.
            if (first.backFacesOnly) {
                glEnable(GL_CULL_FACE);
                glCullFace(m_OutlineCull);
            } else {
                glDisable(GL_CULL_FACE);
            }
            // See-through items are still tested against opaque depth but do not write their own,
            // so one drawn early cannot hide another that comes later.
            glDepthMask(i < opaque ? GL_TRUE : GL_FALSE);
            glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
            ++calls;
            i = j;
        }
        glDisable(GL_CULL_FACE);
    }
    glBindVertexArray(0);
    // Depth writes must be on again, or the whole-drawable clear at the start of the next call
    // would leave the old depth in place.
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawableW, drawableH);
    return calls;
}

engine::Bitmap GlRenderer::ReadPixels(int w, int h) const {
    engine::Bitmap img(w, h);
    std::vector<std::uint8_t> raw(img.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    size_t stride = static_cast<size_t>(w) * 4;
    // For h = 3, image row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < h; ++y)  // GL rows run bottom to top
        std::copy_n(&raw[static_cast<size_t>(h - 1 - y) * stride], stride, &img.rgba[static_cast<size_t>(y) * stride]);
    // Blending changes the stored alpha too: 0.5 drawn over 1 leaves 0.5 * 0.5 + 1 * 0.5 = 0.75.
    // Forcing 255 keeps the picture opaque.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

}  // namespace Tarn::Desktop
