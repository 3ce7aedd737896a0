/*
 * Rasterises triangles on the CPU into one RGBA8 image, first for 3D camera views and then for
 * ImGui draw data. DrawViews transforms and lights each vertex of a mesh once, DrawTriangle clips
 * and projects, and RasterTriangle tests pixel centres against m_Depth before Blend writes them.
 * DrawImgui has its own pixel loop that ignores depth, so it must run after the views for the
 * interface to end up on top. m_Image and m_Depth share one pixel index and must keep the same
 * size. Viewport y runs up while image rows run down, so the 3D path flips rows and the ImGui path
 * does not.
 */
#include "app/desktop/SoftwareRenderer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace Tarn::Desktop {
namespace {

using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Treats p as a point (w = 1) and keeps the resulting w undivided, because the clipping in
// DrawTriangle has to happen before the perspective divide.
void Mul4(const Matrix4x4& m, Vector3 p, float out[4]) {
    for (int r = 0; r < 4; ++r) out[r] = m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3);
}

// Inverse transpose of the upper 3x3, for normals under non-uniform scale.
Matrix4x4 NormalMatrix(const Matrix4x4& m) {
    // A scale of (2, 1, 1) turns into factors (0.5, 1, 1) here, which keeps normals perpendicular
    // to the stretched surface.
    Matrix4x4 inv = m.Inverse(), t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.at(r, c) = inv.at(c, r);
    return t;
}

// Twice the signed area of the triangle a, b, p: the sign tells on which side of the line a-b the
// point lies. Dividing it by the Edge value of the whole triangle gives a barycentric weight that
// does not depend on the winding.
float Edge(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

SoftwareRenderer::SoftwareRenderer(int width, int height) { Resize(width, height); }

void SoftwareRenderer::Resize(int width, int height) {
    // At least one pixel each way, so a minimised window with size 0 still leaves valid buffers.
    // The previous picture is dropped and depth starts at 1, the far end.
    m_Image = engine::Bitmap(std::max(1, width), std::max(1, height));
    m_Depth.assign(static_cast<size_t>(m_Image.width) * m_Image.height, 1.0f);
}

void SoftwareRenderer::Clear(Color c) {
    for (size_t i = 0; i < m_Depth.size(); ++i) {
        std::uint8_t* p = &m_Image.rgba[i * 4];
        p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = 255;
        m_Depth[i] = 1.0f;
    }
}

// Takes an image row, already flipped by the 3D path, and does no bounds check, so callers must
// have limited x and row to the image. Colours are not premultiplied: red 1 at alpha 0.25 over
// black gives 0.25, stored as 64.
void SoftwareRenderer::Blend(int x, int row, Color c) {
    std::uint8_t* p = &m_Image.rgba[(static_cast<size_t>(row) * m_Image.width + x) * 4];
    float a = std::clamp(c.a, 0.0f, 1.0f);
    if (a >= 0.999f) {
        p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b);
    } else {
        p[0] = ToByte(c.r * a + p[0] / 255.0f * (1 - a));
        p[1] = ToByte(c.g * a + p[1] / 255.0f * (1 - a));
        p[2] = ToByte(c.b * a + p[2] / 255.0f * (1 - a));
    }
    // The picture stays opaque whatever alpha was drawn into it.
    p[3] = 255;
}

void SoftwareRenderer::DrawViews(const std::vector<CameraView>& views, const SceneLight& light) {
    const int W = m_Image.width, H = m_Image.height;
    for (const CameraView& v : views) {
        engine::Rect vp = v.pixelRect;
        // Floor and ceil widen the rectangle to whole pixels: x = 10.5 with width 20 covers
        // columns 10 to 30. The clamp keeps a view that hangs over the edge from indexing outside
        // the buffers.
        int x0 = std::clamp(static_cast<int>(std::floor(vp.x)), 0, W), x1 = std::clamp(static_cast<int>(std::ceil(vp.x + vp.width)), 0, W);
        int y0 = std::clamp(static_cast<int>(std::floor(vp.y)), 0, H), y1 = std::clamp(static_cast<int>(std::ceil(vp.y + vp.height)), 0, H);
        for (int y = y0; y < y1; ++y) {
            // Viewport y = 0 is the bottom line, which is the last row of the image.
            int row = H - 1 - y;
            for (int x = x0; x < x1; ++x) {
                size_t i = static_cast<size_t>(row) * W + x;
                if (v.clearColor) {
                    std::uint8_t* p = &m_Image.rgba[i * 4];
                    p[0] = ToByte(v.background.r), p[1] = ToByte(v.background.g), p[2] = ToByte(v.background.b), p[3] = 255;
                }
                // Colour and depth clear independently, so a later view can keep the earlier
                // picture and still draw over it with fresh depth.
                if (v.clearDepth) m_Depth[i] = 1.0f;
            }
        }
        Matrix4x4 vpm = v.projection * v.view;
        std::vector<ClipVert> verts;
        for (const DrawItem& item : v.items) {
            // RasterTriangle fills both windings, so the front of such a shell would cover the
            // object inside it.
            if (item.backFacesOnly) continue;  // outline shells need face culling
            if (!item.mesh) continue;
            Matrix4x4 mvp = vpm * item.model, nm = NormalMatrix(item.model);
            verts.resize(item.mesh->vertices.size());
            // Lighting is worked out per vertex, and triangles that share a vertex reuse the
            // result through the index list.
            for (size_t i = 0; i < verts.size(); ++i) {
                const MeshVertex& mv = item.mesh->vertices[i];
                float c[4];
                Mul4(mvp, mv.position, c);
                verts[i] = {c[0], c[1], c[2], c[3], item.unlit ? item.color : Shade(item.color, nm.MultiplyVector(mv.normal), light)};
            }
            const auto& idx = item.mesh->indices;
            // The test t + 2 < size drops an incomplete last triangle and also copes with an empty
            // list, where size - 2 would wrap around. Indices are used unchecked, so they must lie
            // within the mesh's vertices.
            for (size_t t = 0; t + 2 < idx.size(); t += 3) DrawTriangle(verts[idx[t]], verts[idx[t + 1]], verts[idx[t + 2]], vp);
        }
    }
}

// Clips against the near plane (z > -w), then maps to the viewport.
void SoftwareRenderer::DrawTriangle(const ClipVert& a, const ClipVert& b, const ClipVert& c, const engine::Rect& vp) {
    // Cutting a triangle with a single plane leaves at most four corners, hence the size of out.
    // Walking the edges in order keeps the corners in order for the fan below.
    ClipVert in[3] = {a, b, c}, out[4];
    int n = 0;
    auto dist = [](const ClipVert& v) { return v.z + v.w; };
    for (int i = 0; i < 3; ++i) {
        const ClipVert &p = in[i], &q = in[(i + 1) % 3];
        float dp = dist(p), dq = dist(q);
        if (dp >= 0) out[n++] = p;
        if ((dp >= 0) != (dq >= 0)) {
            // Where the edge crosses the plane: dp = 1 and dq = -3 give t = 0.25. The two
            // distances lie on different sides here, so the divisor cannot be 0.
            float t = dp / (dp - dq);
            auto L = [t](float x, float y) { return x + (y - x) * t; };
            out[n++] = {L(p.x, q.x), L(p.y, q.y), L(p.z, q.z), L(p.w, q.w), Color::Lerp(p.c, q.c, t)};
        }
    }
    // Nothing was kept: all three corners lie behind the near plane.
    if (n < 3) return;
    float sx[4], sy[4], sz[4];
    Color col[4];
    for (int i = 0; i < n; ++i) {
        // The floor on w prevents a division by zero for a corner that lands on the eye plane.
        float w = std::max(out[i].w, 1e-6f);
        // Maps -1..1 to the viewport, so x / w = 0 with vp.x = 100 and width 200 gives 200. Depth
        // is mapped to 0..1, the range m_Depth holds.
        sx[i] = vp.x + (out[i].x / w * 0.5f + 0.5f) * vp.width;
        sy[i] = vp.y + (out[i].y / w * 0.5f + 0.5f) * vp.height;
        sz[i] = out[i].z / w * 0.5f + 0.5f;
        col[i] = out[i].c;
    }
    // A fan around corner 0; a clipped quad becomes (0, 1, 2) and (0, 2, 3).
    for (int i = 1; i + 1 < n; ++i) {
        float tx[3] = {sx[0], sx[i], sx[i + 1]}, ty[3] = {sy[0], sy[i], sy[i + 1]}, tz[3] = {sz[0], sz[i], sz[i + 1]};
        Color tc[3] = {col[0], col[i], col[i + 1]};
        RasterTriangle(tx, ty, tz, tc, vp);
    }
}

void SoftwareRenderer::RasterTriangle(const float* sx, const float* sy, const float* sz, const Color* col,
                                      const engine::Rect& vp) {
    const int W = m_Image.width, H = m_Image.height;
    float area = Edge(sx[0], sy[0], sx[1], sy[1], sx[2], sy[2]);
    // An edge-on or collapsed triangle covers no pixels, and area is a divisor below.
    if (std::fabs(area) < 1e-8f) return;
    // DrawTriangle clips against the near plane only, so this box, the overlap of triangle,
    // viewport and image, is what keeps pixels inside the view at its sides.
    float lx = std::max(vp.x, 0.0f), ly = std::max(vp.y, 0.0f);
    float hx = std::min(vp.x + vp.width, static_cast<float>(W)), hy = std::min(vp.y + vp.height, static_cast<float>(H));
    int x0 = static_cast<int>(std::floor(std::max(lx, std::min({sx[0], sx[1], sx[2]}))));
    int x1 = static_cast<int>(std::ceil(std::min(hx, std::max({sx[0], sx[1], sx[2]}))));
    int y0 = static_cast<int>(std::floor(std::max(ly, std::min({sy[0], sy[1], sy[2]}))));
    int y1 = static_cast<int>(std::ceil(std::min(hy, std::max({sy[0], sy[1], sy[2]}))));
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, W), y1 = std::min(y1, H);
    for (int y = y0; y < y1; ++y) {
        float py = y + 0.5f;
        int row = H - 1 - y;
        for (int x = x0; x < x1; ++x) {
            float px = x + 0.5f;
            // Each weight belongs to the corner opposite its edge. Dividing by the signed area
            // makes all three non-negative inside the triangle for either winding, so both sides
            // of a surface are drawn.
            float w0 = Edge(sx[1], sy[1], sx[2], sy[2], px, py) / area;
            float w1 = Edge(sx[2], sy[2], sx[0], sy[0], px, py) / area;
            float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            // Depth after the divide is linear across the screen, so these weights are exact for
            // it. The colours below use the same weights, without perspective correction.
            float z = w0 * sz[0] + w1 * sz[1] + w2 * sz[2];
            // Stands in for clipping at the far plane, pixel by pixel.
            if (z < 0 || z > 1) continue;
            float& d = m_Depth[static_cast<size_t>(row) * W + x];
            // On equal depth the surface drawn first stays.
            if (z >= d) continue;
            Color c{w0 * col[0].r + w1 * col[1].r + w2 * col[2].r, w0 * col[0].g + w1 * col[1].g + w2 * col[2].g,
                    w0 * col[0].b + w1 * col[1].b + w2 * col[2].b, w0 * col[0].a + w1 * col[1].a + w2 * col[2].a};
            if (c.a >= 0.999f) d = z;  // see-through surfaces do not hide what is drawn after them
            Blend(x, row, c);
        }
    }
}

void SoftwareRenderer::DrawImgui(const ImDrawData* data, const SoftTexture& atlas) {
    if (!data || !data->Valid) return;
    const int W = m_Image.width, H = m_Image.height;
    // ImGui positions become pixels by subtracting the display origin and multiplying by the
    // framebuffer scale; the clip rectangles below need the same treatment.
    ImVec2 off = data->DisplayPos, scale = data->FramebufferScale;
    auto sample = [&](float u, float v) -> float {  // atlas alpha, bilinear
        // Without an atlas the vertex colours are used alone, so glyphs come out as solid
        // rectangles.
        if (!atlas.rgba || atlas.width <= 0) return 1.0f;
        // Texel centres sit at half positions: u = 0.375 in an atlas 4 wide gives 1.5 - 0.5 = 1,
        // exactly texel 1 with no mixing.
        float fx = u * atlas.width - 0.5f, fy = v * atlas.height - 0.5f;
        int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
        float tx = fx - ix, ty = fy - iy;
        auto at = [&](int x, int y) {
            x = std::clamp(x, 0, atlas.width - 1), y = std::clamp(y, 0, atlas.height - 1);
            // Only the alpha byte is read; colour comes from the vertices. Clamping repeats the
            // border texels for samples just outside.
            return atlas.rgba[(static_cast<size_t>(y) * atlas.width + x) * 4 + 3] / 255.0f;
        };
        return (at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx) * (1 - ty) + (at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx) * ty;
    };
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // Callbacks are skipped, not run, so whatever they would draw does not appear.
            if (cmd.UserCallback) continue;
            // ClipRect holds two corners, with z and w as the right and bottom edges, not a width
            // and height.
            int cx0 = std::max(0, static_cast<int>((cmd.ClipRect.x - off.x) * scale.x));
            int cy0 = std::max(0, static_cast<int>((cmd.ClipRect.y - off.y) * scale.y));
            int cx1 = std::min(W, static_cast<int>(std::ceil((cmd.ClipRect.z - off.x) * scale.x)));
            int cy1 = std::min(H, static_cast<int>(std::ceil((cmd.ClipRect.w - off.y) * scale.y)));
            if (cx1 <= cx0 || cy1 <= cy0) continue;
            for (unsigned e = 0; e + 2 < cmd.ElemCount; e += 3) {
                const ImDrawVert* v[3];
                // Indices are relative to the command's VtxOffset, so leaving either offset out
                // would pick vertices of another command in a large list.
                for (int k = 0; k < 3; ++k) v[k] = &list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + e + k]];
                float px[3], py[3];
                for (int k = 0; k < 3; ++k) px[k] = (v[k]->pos.x - off.x) * scale.x, py[k] = (v[k]->pos.y - off.y) * scale.y;
                float area = Edge(px[0], py[0], px[1], py[1], px[2], py[2]);
                if (std::fabs(area) < 1e-8f) continue;
                int x0 = std::max(cx0, static_cast<int>(std::floor(std::min({px[0], px[1], px[2]}))));
                int x1 = std::min(cx1, static_cast<int>(std::ceil(std::max({px[0], px[1], px[2]}))));
                int y0 = std::max(cy0, static_cast<int>(std::floor(std::min({py[0], py[1], py[2]}))));
                int y1 = std::min(cy1, static_cast<int>(std::ceil(std::max({py[0], py[1], py[2]}))));
                Color vc[3];
                for (int k = 0; k < 3; ++k) {
                    ImVec4 f = ImGui::ColorConvertU32ToFloat4(v[k]->col);
                    vc[k] = {f.x, f.y, f.z, f.w};
                }
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) {
                        float qx = x + 0.5f, qy = y + 0.5f;
                        float w0 = Edge(px[1], py[1], px[2], py[2], qx, qy) / area;
                        float w1 = Edge(px[2], py[2], px[0], py[0], qx, qy) / area;
                        float w2 = 1 - w0 - w1;
                        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                        float u = w0 * v[0]->uv.x + w1 * v[1]->uv.x + w2 * v[2]->uv.x;
                        float t = w0 * v[0]->uv.y + w1 * v[1]->uv.y + w2 * v[2]->uv.y;
                        Color c{w0 * vc[0].r + w1 * vc[1].r + w2 * vc[2].r, w0 * vc[0].g + w1 * vc[1].g + w2 * vc[2].g,
                                w0 * vc[0].b + w1 * vc[1].b + w2 * vc[2].b, w0 * vc[0].a + w1 * vc[1].a + w2 * vc[2].a};
                        c.a *= sample(u, t);
                        // Skips pixels that would hardly change the picture, such as the empty
                        // area around a glyph. There is no depth test: later triangles cover
                        // earlier ones.
                        if (c.a > 0.002f) Blend(x, y, c);
                    }
            }
        }
    }
}

}  // namespace Tarn::Desktop
