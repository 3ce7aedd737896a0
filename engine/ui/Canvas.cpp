/*
 * Decides which canvases draw, in what order and at what scale, and how fade groups combine along
 * the tree. DrawingOrder picks the canvases that draw on their own; CollectGraphics walks down
 * from one of them and stops at nested canvases that override sorting, so the two rules must
 * change together. Scale is resolved at the root canvas, and canvasSize divides the screen by it.
 * ForceUpdateCanvases keeps its rectangle list in function statics, shared by all callers.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UITree.h"
#include "engine/world/Camera.h"

namespace engine {

Vector2 UIScreen::size() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

// ---- Canvas ----

void Canvas::Awake() {
    if (!entity()->Get<UiRect>()) entity()->Add<UiRect>();
    // The event system service also keeps Transforms in step with the layout each frame.
    if (auto* rt = entity()->scene() ? entity()->scene()->runtime() : nullptr) rt->Service<UIEventSystem>();
}

bool Canvas::isRootCanvas() const {
    for (auto* g = entity()->parent(); g; g = g->parent())
        if (g->Get<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (auto* g = entity()->parent(); g; g = g->parent())
        if (auto* c = g->Get<Canvas>()) root = c;
    return root;
}

float Canvas::effectiveScaleFactor() const {
    Canvas* root = rootCanvas();
    float s = root->scaleFactor;
    if (auto* scaler = root->entity()->Get<CanvasScaler>(); scaler && scaler->enabled())
        s = scaler->ComputeScaleFactor(UIScreen::size());
    // Zero, negative, infinite and NaN scales fall back to 1, which keeps the division in
    // canvasSize finite.
    return (s > 0 && std::isfinite(s)) ? s : 1.0f;
}

Vector2 Canvas::canvasSize() const { return UIScreen::size() / effectiveScaleFactor(); }

int Canvas::effectiveDrawOrder() const {
    if (overrideSorting || isRootCanvas()) return drawOrder;
    // The nearest canvas above that draws on its own decides, which may be an overriding one below
    // the root. The topmost canvas counts as a root, so the search finds one.
    for (auto* g = entity()->parent(); g; g = g->parent())
        if (auto* c = g->Get<Canvas>(); c && (c->overrideSorting || c->isRootCanvas())) return c->drawOrder;
    return drawOrder;
}

std::vector<Canvas*> Canvas::DrawingOrder(const Scene& scene) {
    std::vector<Canvas*> out;
    for (auto* c : scene.FindAll<Canvas>(false))
        if (c->isActiveAndEnabled() && (c->overrideSorting || c->isRootCanvas())) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->effectiveDrawOrder() < b->effectiveDrawOrder(); });
    return out;
}

void Canvas::ForceUpdateCanvases(const Scene& scene) {
    // Runs every frame: the rects are found by a scan of the whole scene only when the scene's
    // objects or components changed, and kept in scene order until then.
    static const Scene* cachedScene = nullptr;
    static std::uint64_t cachedVersion = 0;
    static std::vector<UiRect*> rects;
    // The list holds raw pointers, so it must be rebuilt before use whenever the structure version
    // moves. An empty list is rescanned on each call.
    if (cachedScene != &scene || cachedVersion != Scene::structureVersion() || rects.empty()) {
        rects = scene.FindAll<UiRect>(true);
        cachedScene = &scene;
        cachedVersion = Scene::structureVersion();
    }
    for (auto* rt : rects) rt->ApplyToTransform();
}

// ---- CanvasScaler ----

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    if (screen.x <= 0 || screen.y <= 0 || designSize.x <= 0 || designSize.y <= 0) return 1;
    float sx = screen.x / designSize.x, sy = screen.y / designSize.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: return std::min(sx, sy);
        case ScreenMatchMode::Shrink: return std::max(sx, sy);
        case ScreenMatchMode::BlendWidthHeight:
        default: {
            // Blend in log space so that matching halfway between a wider and a taller screen
            // gives the geometric mean, not a bias towards one axis.
            float t = std::clamp(widthHeightBlend, 0.0f, 1.0f);
            // With sx = 1, sy = 4 and t = 0.5 the logs are 0 and 2, their blend is 1 and the
            // result is 2; a plain average would give 2.5.
            float lw = std::log2(sx), lh = std::log2(sy);
            return std::pow(2.0f, lw + (lh - lw) * t);
        }
    }
}

// ---- FadeGroup ----

namespace {

// Calls f(group) for every enabled group from the object upwards, honouring ignoreParentGroups.
template <class F>
void ForEachGroup(const Entity* go, F&& f) {
    std::vector<FadeGroup*> groups;
    for (const Entity* g = go; g; g = g->parent()) {
        groups.clear();
        g->GetAll<FadeGroup>(groups);
        bool stop = false;
        for (auto* cg : groups) {
            if (!cg->enabled()) continue;
            f(*cg);
            // The flag takes effect only after the other groups on the same object are applied.
            // With alpha 0.5 here and 0.5 on the parent the product is 0.25, or 0.5 when this
            // group ignores its parents.
            stop = stop || cg->ignoreParentGroups;
        }
        if (stop) return;
    }
}

}  // namespace

float FadeGroup::EffectiveAlpha(const Entity* go) {
    float a = 1;
    ForEachGroup(go, [&](const FadeGroup& g) { a *= std::clamp(g.alpha, 0.0f, 1.0f); });
    return a;
}

bool FadeGroup::AllowsInteraction(const Entity* go) {
    bool ok = true;
    ForEachGroup(go, [&](const FadeGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool FadeGroup::AllowsRaycasts(const Entity* go) {
    bool ok = true;
    ForEachGroup(go, [&](const FadeGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}

// ---- tree walk ----

namespace ui_detail {
namespace {

void Walk(const Entity* go, bool isCanvasRoot, std::vector<Graphic*>& out) {
    // An inactive object drops its whole subtree. An object's graphics are added before its
    // children's, so later entries lie on top.
    if (!go->ownActive()) return;
    // The starting canvas is exempt, or an overriding canvas would reject itself in its own pass.
    if (!isCanvasRoot)
        if (auto* c = go->Get<Canvas>(); c && (c->overrideSorting || !c->enabled())) return;
    for (auto& comp : go->components())
        if (auto* g = dynamic_cast<Graphic*>(comp.get()); g && g->enabled()) out.push_back(g);
    for (auto& ch : go->children()) Walk(ch.get(), false, out);
}

}  // namespace

void CollectGraphics(const Canvas& canvas, std::vector<Graphic*>& out) {
    // Walk tests each object's own flag going down, so inactive ancestors above the canvas have to
    // be caught here.
    if (!canvas.entity()->activeInTree()) return;
    Walk(canvas.entity(), true, out);
}

}  // namespace ui_detail
}  // namespace engine
