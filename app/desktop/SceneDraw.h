#pragma once
// What one camera sees, as a flat list both renderers draw: a mesh, its world matrix and its
// colour, plus the light. Built fresh every frame from the scene's renderers.
#include <vector>

#include "app/desktop/Meshes.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
class Scene;
}  // namespace engine

namespace Tarn::Desktop {

// A skinned renderer with this mesh draws as a posed little person (Figure.h).
inline constexpr const char* kFigureMesh = "Figure";

struct DrawItem {
    const MeshData* mesh = nullptr;
    engine::Mat4 model;
    engine::Color color;
    bool unlit = false;
    bool backFacesOnly = false;  // an outline shell: only the faces turned away are drawn
};

struct SceneLight {
    engine::Vector3 direction = engine::Vector3{0.35f, -1.0f, 0.45f}.Normalized();  // towards the ground
    engine::Color color{1, 1, 1, 1};
    engine::Color ambient{0.42f, 0.44f, 0.5f, 1};
};

struct CameraView {
    engine::Mat4 view, projection;
    engine::Rect pixelRect;  // bottom-left origin
    bool clearColor = true, clearDepth = true;
    engine::Color background;
    std::vector<DrawItem> items;
};

// Enabled cameras in depth order, each with the active mesh, skinned and sprite renderers on the
// layers of its culling mask. Meshes that are not built-in primitives draw as a box of their bounds.
std::vector<CameraView> CollectViews(const engine::Scene& scene);

}  // namespace Tarn::Desktop
