#pragma once
// A small CPU rasteriser for pictures without a GPU: the camera views with a z-buffer and
// per-vertex lighting, then Dear ImGui draw data (the UI and the console) as textured triangles.
#include <cstdint>
#include <vector>

#include "app/desktop/SceneDraw.h"
#include "app/desktop/Picture.h"

struct ImDrawData;

namespace Tarn::Desktop {

// An RGBA8 texture the 2D pass samples (the font atlas); rows top to bottom.
struct SoftTexture {
    int width = 0, height = 0;
    const std::uint8_t* rgba = nullptr;
};

class SoftwareRenderer {
public:
    SoftwareRenderer(int width, int height);

    int width() const { return m_Image.width; }
    int height() const { return m_Image.height; }
    void Resize(int width, int height);

    // Clears to a colour (alpha forced to 1) and resets depth.
    void Clear(engine::Color c);
    // Each view in order: clear its rectangle as its flags say, then its items.
    void DrawViews(const std::vector<CameraView>& views, const SceneLight& light = {});
    // Draw data in screen pixels (top-left origin), textures looked up as the one font atlas.
    void DrawImgui(const ImDrawData* data, const SoftTexture& atlas);

    const engine::Bitmap& image() const { return m_Image; }

private:
    struct ClipVert {
        float x, y, z, w;  // clip space
        engine::Color c;
    };
    void DrawTriangle(const ClipVert& a, const ClipVert& b, const ClipVert& c, const engine::Rect& vp);
    void RasterTriangle(const float* sx, const float* sy, const float* sz, const engine::Color* col,
                        const engine::Rect& vp);
    void Blend(int x, int row, engine::Color c);

    engine::Bitmap m_Image;
    std::vector<float> m_Depth;  // per pixel, rows top to bottom, NDC depth 0..1
};

}  // namespace Tarn::Desktop
