/*
 * Turns a scene into one draw list per camera: the renderers are gathered once, then filtered by
 * each camera's layer mask and appended as meshes, skinned models, particles and sprites, in that
 * order. Figures also need their motion since the last frame, which is kept in a static map keyed
 * by the root entity's id. Because the map and a scratch list are shared without locking, calls
 * must not overlap. Entries for figures that stop being drawn are dropped at the end of each call.
 */
#include "app/desktop/SceneDraw.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/desktop/Figure.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Render.h"
#include "engine/world/Camera.h"

namespace Tarn::Desktop {
namespace {

using engine::Color;
using engine::Mat4;
using engine::Vector3;

// The layer range is tested before the shift, since shifting by a negative amount or by 32 and
// more is undefined. Layer 5 is drawn when the mask has bit 32 set.
bool Drawn(const engine::Renderer& r, int mask) {
    if (!r.isActiveAndEnabled() || !r.visible) return false;
    int layer = r.entity()->layer;
    return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

// Sets unlit as well as returning the colour; without a material the result is a lit light grey.
Color MaterialColor(const engine::Renderer& r, bool& unlit) {
    auto m = r.material();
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
        // Keeps flat models from collapsing: a size of (2, 0, 3) becomes (2, 0.01, 3).
        for (float* s : {&size.x, &size.y, &size.z}) *s = std::max(*s, 0.01f);
        // Fits the unit box to the bounds in the model's own space, before its world matrix
        // applies. A centre of (0, 1, 0) and size of (1, 2, 1) give a box from y = 0 to 2.
        item.model = item.model * Mat4::TRS(mesh->bounds.center, {}, size);
    }
    out.push_back(item);
}

// Per figure across frames: where it stood and how far along its stride it is.
struct FigureMemory {
    Vector3 position;
    double time = 0;
    // Phase is in radians and wraps at a full turn, so 0.55 m of travel adds half a turn. Speed is
    // smoothed, in units per second.
    float phase = 0, speed = 0;
    // Zero also marks an entry that has just been created.
    int lastFrame = 0;
};

std::unordered_map<int, FigureMemory>& Memories() {
    static std::unordered_map<int, FigureMemory> m;
    return m;
}

// Looks at the entity, its parent and its grandparent, and returns the nearest animator, or null.
const engine::Animator* FindAnimator(const engine::Entity* e) {
    for (int up = 0; e && up < 3; ++up, e = e->transform().parent() ? e->transform().parent()->entity() : nullptr)
        if (auto* a = e->Get<engine::Animator>()) return a;
    return nullptr;
}

// The convert moment shows while an effect under the figure's root plays.
const engine::ParticleSystem* PlayingEffect(const engine::Entity* root) {
    static std::vector<engine::ParticleSystem*> systems;  // reused: asked for every figure, every frame
    systems.clear();
    root->FindAllInTree<engine::ParticleSystem>(systems, false);
    for (auto* p : systems)
        if (p->entity()->activeInTree() && p->isPlaying()) return p;
    return nullptr;
}

// The animator's entity serves as the figure's root, so memory, position and effects belong to it
// rather than to the model node. Without an animator the renderer's own entity takes that role.
void AddFigureOf(std::vector<DrawItem>& out, const engine::Renderer& r) {
    const engine::Entity* self = r.entity();
    const engine::Animator* anim = FindAnimator(self);
    const engine::Entity* root = anim ? anim->entity() : self;
    bool unlit = false;
    Color color = MaterialColor(r, unlit);
    double now = engine::Time::time();
    int frame = engine::Time::frameCount();
    FigureMemory& mem = Memories()[root->ObjectId()];
    Vector3 pos = root->transform().position();
    // On first sight, or after a gap of over half a second, the position is taken as it is, so a
    // jump does not count as running.
    if (mem.lastFrame == 0 || now - mem.time > 0.5) {
        mem.position = pos;
        mem.time = now;
        mem.speed = 0;
    } else if (now > mem.time) {
        // Time has moved on here, so dt is above zero. A second camera drawing the figure at the
        // same time skips this branch and reuses the pose.
        float dist = Vector3::Distance(pos, mem.position);
        float dt = static_cast<float>(now - mem.time);
        // Moves part of the way to the measured speed: about a sixth at 60 frames a second, all of
        // it from 0.1 s up. The cap prevents overshooting.
        mem.speed += (dist / dt - mem.speed) * std::min(1.0f, dt * 10);
        // One stride (two steps) every 1.1 m.
        mem.phase = std::fmod(mem.phase + dist / 1.1f * 2 * 3.14159265f, 2 * 3.14159265f);
        mem.position = pos;
        mem.time = now;
    }
    mem.lastFrame = frame;

    FigureState s;
    s.time = now;
    s.seed = root->ObjectId();
    s.runPhase = mem.phase;
    s.speed = mem.speed;
    const engine::ParticleSystem* fx = PlayingEffect(root);
    std::string state = anim ? anim->currentState() : std::string();
    s.motion = FigureMotion(anim && anim->GetBool("isRunning"), state, anim ? anim->GetInteger("IdleId") : 0,
                            fx != nullptr, s.dance);
    // A playing effect takes precedence over the animator's state as the start of the clock.
    s.stateTime = fx ? now - fx->startTime() : anim ? now - anim->stateStartTime() : 0;
    // The figure stands at the root, faces where the root faces, and turns about when its model
    // node is mirrored (it runs back the way it came).
    Mat4 base = root->transform().localToWorldMatrix();
    if (self->transform().scale().y < 0) base = base * Mat4::TRS({}, engine::Quaternion::Euler(0, 180, 0), {1, 1, 1});
    AddFigure(out, base, color, s);
}

void ForgetStaleFigures() {
    int frame = engine::Time::frameCount();
    auto& m = Memories();
    for (auto it = m.begin(); it != m.end();) {
        // A figure last drawn in frame 100 is dropped in frame 221. If it returns, it starts with
        // a fresh entry.
        if (frame - it->second.lastFrame > 120) it = m.erase(it);
        else ++it;
    }
}

}  // namespace

std::vector<CameraView> CollectViews(const engine::Scene& scene) {
    std::vector<CameraView> views;
    auto meshRenderers = scene.FindAll<engine::MeshDraw>();
    auto skinned = scene.FindAll<engine::SkinnedMeshDraw>();
    auto sprites = scene.FindAll<engine::SpriteRenderer>();
    auto effects = scene.FindAll<engine::ParticleSystem>();
    // Cameras of this scene only (allCameras reads the current runtime).
    auto cams = scene.FindAll<engine::Camera>();
    // Lower depths come first, so later cameras draw over them; the stable sort keeps cameras of
    // equal depth in the order found.
    std::stable_sort(cams.begin(), cams.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
    for (engine::Camera* cam : cams) {
        if (!cam->isActiveAndEnabled()) continue;
        CameraView v;
        v.view = cam->worldToCameraMatrix();
        v.projection = cam->projectionMatrix();
        v.pixelRect = cam->pixelRect();
        if (v.pixelRect.width < 1 || v.pixelRect.height < 1) continue;
        using F = engine::CameraClearFlags;
        // A skybox is drawn as a plain clear in a fixed sky colour, set below.
        v.clearColor = cam->clearFlags == F::SolidColor || cam->clearFlags == F::Skybox;
        v.clearDepth = cam->clearFlags != F::Nothing;
        v.background = cam->backgroundColor;
        if (cam->clearFlags == F::Skybox) v.background = Color{0.55f, 0.7f, 0.85f, 1};
        int mask = cam->drawMask;
        // Only an estimate to limit reallocation: particles are not counted.
        v.items.reserve(meshRenderers.size() + skinned.size() * static_cast<size_t>(FigurePartCount()) + sprites.size());
        for (auto* r : meshRenderers) {
            if (!Drawn(*r, mask)) continue;
            auto* f = r->entity()->Get<engine::MeshSource>();
            if (f) AddMesh(v.items, *r, f->mesh);
        }
        for (auto* r : skinned) {
            if (!Drawn(*r, mask)) continue;
            if (r->mesh && r->mesh->name == kFigureMesh) AddFigureOf(v.items, *r);
            else AddMesh(v.items, *r, r->mesh);
        }
        for (auto* ps : effects) {
            // Applies the same layer test as Drawn, but to the effect's own entity and only while
            // it plays.
            if (!ps->isActiveAndEnabled() || !ps->isPlaying()) continue;
            int layer = ps->entity()->layer;
            if (layer < 0 || layer >= 32 || (mask & (1 << layer)) == 0) continue;
            double age = engine::Time::time() - ps->startTime();
            // Keeps the age of a looping effect small: 1250 s becomes 250 s.
            if (ps->loop) age = std::fmod(age, 1000.0);
            AddParticles(v.items, *ps, ps->transform().position(), age, ps->ObjectId());
        }
        for (auto* s : sprites) {
            if (!Drawn(*s, mask)) continue;
            DrawItem item;
            bool unlit = false;
            Color c = MaterialColor(*s, unlit);
            item.color = {c.r * s->color.r, c.g * s->color.g, c.b * s->color.b, c.a * s->color.a};
            // Without a material, the default grey would darken the sprite, so its own colour
            // replaces the product.
            if (!s->material()) item.color = s->color;
            item.unlit = true;
            item.mesh = &PrimitiveMesh("quad");
            // A negative width mirrors the unit quad about its centre, so a flipped sprite stays
            // in place.
            float sx = s->flipX ? -s->size.x : s->size.x;
            item.model = s->transform().localToWorldMatrix() * Mat4::TRS({}, {}, {sx, s->size.y, 1});
            v.items.push_back(item);
        }
        views.push_back(std::move(v));
    }
    // Runs after all cameras, so a figure drawn by at least one of them has already been marked as
    // seen this frame.
    ForgetStaleFigures();
    return views;
}

}  // namespace Tarn::Desktop
