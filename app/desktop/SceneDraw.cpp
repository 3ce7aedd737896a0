#include "app/desktop/SceneDraw.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/render/Render.h"
#include "engine/world/Camera.h"

namespace Tarn::Desktop {
namespace {

using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;

bool Drawn(const engine::Renderer& r, int mask) {
    if (!r.isActiveAndEnabled() || !r.visible) return false;
    int layer = r.entity()->layer;
    return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

Color MaterialColor(const engine::Renderer& r, bool& unlit) {
    auto m = r.sharedMaterial();
    unlit = m && m->unlit;
    return m ? m->color : Color{0.8f, 0.8f, 0.8f, 1};
}

void AddMesh(std::vector<DrawItem>& out, const engine::Renderer& r, const engine::MeshRef& mesh) {
    if (!mesh) return;
    DrawItem item;
    item.color = MaterialColor(r, item.unlit);
    item.model = r.transform().localToWorldMatrix();
    item.mesh = &PrimitiveMesh(mesh->name);
    if (!IsPrimitiveName(mesh->name)) {
        // A model we have no geometry for: its bounding box stands in.
        Vector3 size = mesh->bounds.Size();
        for (float* s : {&size.x, &size.y, &size.z}) *s = std::max(*s, 0.01f);
        item.model = item.model * Matrix4x4::TRS(mesh->bounds.center, {}, size);
    }
    out.push_back(item);
}

}  // namespace

std::vector<CameraView> CollectViews(const engine::Scene& scene) {
    std::vector<CameraView> views;
    auto meshRenderers = scene.FindObjectsOfType<engine::MeshRenderer>();
    auto skinned = scene.FindObjectsOfType<engine::SkinnedMeshRenderer>();
    auto sprites = scene.FindObjectsOfType<engine::SpriteRenderer>();
    // Cameras of this scene only (allCameras reads the current runtime).
    auto cams = scene.FindObjectsOfType<engine::Camera>();
    std::stable_sort(cams.begin(), cams.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
    for (engine::Camera* cam : cams) {
        if (!cam->isActiveAndEnabled()) continue;
        CameraView v;
        v.view = cam->worldToCameraMatrix();
        v.projection = cam->projectionMatrix();
        v.pixelRect = cam->pixelRect();
        if (v.pixelRect.width < 1 || v.pixelRect.height < 1) continue;
        using F = engine::CameraClearFlags;
        v.clearColor = cam->clearFlags == F::SolidColor || cam->clearFlags == F::Skybox;
        v.clearDepth = cam->clearFlags != F::Nothing;
        v.background = cam->backgroundColor;
        if (cam->clearFlags == F::Skybox) v.background = Color{0.55f, 0.7f, 0.85f, 1};
        int mask = cam->cullingMask;
        for (auto* r : meshRenderers) {
            if (!Drawn(*r, mask)) continue;
            auto* f = r->entity()->GetComponent<engine::MeshFilter>();
            if (f) AddMesh(v.items, *r, f->sharedMesh);
        }
        for (auto* r : skinned)
            if (Drawn(*r, mask)) AddMesh(v.items, *r, r->sharedMesh);
        for (auto* s : sprites) {
            if (!Drawn(*s, mask)) continue;
            DrawItem item;
            bool unlit = false;
            Color c = MaterialColor(*s, unlit);
            item.color = {c.r * s->color.r, c.g * s->color.g, c.b * s->color.b, c.a * s->color.a};
            if (!s->sharedMaterial()) item.color = s->color;
            item.unlit = true;
            item.mesh = &PrimitiveMesh("quad");
            float sx = s->flipX ? -s->size.x : s->size.x;
            item.model = s->transform().localToWorldMatrix() * Matrix4x4::TRS({}, {}, {sx, s->size.y, 1});
            v.items.push_back(item);
        }
        views.push_back(std::move(v));
    }
    return views;
}

Color Shade(Color base, Vector3 n, const SceneLight& light) {
    float d = std::max(0.0f, -Vector3::Dot(n.Normalized(), light.direction));
    auto ch = [&](float b, float a, float l) { return std::min(1.0f, b * (a + l * d * 0.62f)); };
    return {ch(base.r, light.ambient.r, light.color.r), ch(base.g, light.ambient.g, light.color.g),
            ch(base.b, light.ambient.b, light.color.b), base.a};
}

}  // namespace Tarn::Desktop
