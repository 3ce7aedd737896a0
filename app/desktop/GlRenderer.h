#pragma once
// OpenGL 3.3 core (or GLES 3.0) drawing of the camera views: one shader, one directional light
// and ambient, the material colour, every mesh drawn instanced. Primitive meshes are uploaded
// once. Needs a current context.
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

    // Draws into the bound framebuffer; returns the number of draw calls.
    int DrawViews(const std::vector<CameraView>& views, int drawableW, int drawableH, const SceneLight& light = {});
    // The back buffer as an image (rows top to bottom); call before swapping.
    engine::Bitmap ReadPixels(int drawableW, int drawableH) const;

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int count = 0;
    };
    unsigned m_Program = 0;
    int m_uViewProj = -1, m_uLightDir = -1, m_uLightColor = -1, m_uAmbient = -1;
    unsigned m_InstanceVbo = 0;
    unsigned m_OutlineCull = 0x0405;  // GL_BACK: the left-handed view turns the primitives' winding round
    std::map<const MeshData*, GpuMesh> m_Meshes;
    bool m_Ready = false;
};

}  // namespace Tarn::Desktop
