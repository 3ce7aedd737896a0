#pragma once
// OpenGL 3.3 core (or GLES 3.0) drawing of the camera views: one shader, one directional light
// and ambient, the material colour. Primitive meshes are uploaded once. Needs a current context.
#include <map>
#include <string>
#include <vector>

#include "app/desktop/SceneDraw.h"
#include "app/desktop/Picture.h"

namespace Tarn::Desktop {

class GlRenderer {
public:
    // es: the context is OpenGL ES 3.0 (shader header differs).
    bool Init(bool es);
    void Shutdown();
    ~GlRenderer() { Shutdown(); }

    void DrawViews(const std::vector<CameraView>& views, int drawableW, int drawableH, const SceneLight& light = {});
    // The back buffer as an image (rows top to bottom); call before swapping.
    engine::Bitmap ReadPixels(int drawableW, int drawableH) const;

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int count = 0;
    };
    unsigned m_Program = 0;
    int m_uMvp = -1, m_uModel = -1, m_uNormal = -1, m_uColor = -1, m_uLightDir = -1, m_uLightColor = -1,
        m_uAmbient = -1, m_uUnlit = -1;
    std::map<const MeshData*, GpuMesh> m_Meshes;
    bool m_Ready = false;
};

}  // namespace Tarn::Desktop
