#include "app/game/LevelFraming.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/render/Render.h"
#include "engine/ui/Canvas.h"
#include "engine/world/Camera.h"
#include "puzzle/Crowd.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"

namespace Tarn {
namespace {

using engine::Bounds;
using engine::Vector2;
using engine::Vector3;

void Grow(Vector3& lo, Vector3& hi, Vector3 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

void Collect(const engine::Entity& e, Vector3& lo, Vector3& hi, bool& any) {
    if (!e.activeInTree() || e.Get<Crowd>()) return;
    auto* filter = e.Get<engine::MeshSource>();
    auto* renderer = e.Get<engine::Renderer>();
    if (filter && filter->mesh && renderer && renderer->enabled() && renderer->visible) {
        engine::Mat4 m = e.transform().localToWorldMatrix();
        Bounds b = filter->mesh->bounds;
        for (int i = 0; i < 8; ++i) {
            Vector3 c = b.center + Vector3{i & 1 ? b.extents.x : -b.extents.x, i & 2 ? b.extents.y : -b.extents.y,
                                           i & 4 ? b.extents.z : -b.extents.z};
            Grow(lo, hi, m.MulPoint(c));
        }
        any = true;
    }
    for (const auto& child : e.children()) Collect(*child, lo, hi, any);
}

}  // namespace

float FitFieldOfView(Vector3 position, engine::Quaternion rotation, const Bounds& bounds, Vector2 screen,
                     const FramingBands& bands, float minFov, float maxFov) {
    if (screen.x <= 0 || screen.y <= 0) return maxFov;
    const float aspect = screen.x / screen.y;
    // The room each side of the view axis leaves, in normalised device units (1 = the screen edge).
    const float roomX = 1 - 2 * bands.side / screen.x;
    // The factor 2 is there because device units run from -1 to 1. On a screen 1920 high, a top
    // band of 230 leaves 1 - 460/1920 = 0.76 and a bottom band of 307 leaves 0.68.
    const float roomUp = 1 - 2 * bands.top / screen.y, roomDown = 1 - 2 * bands.bottom / screen.y;
    if (roomX <= 0 || roomUp <= 0 || roomDown <= 0) return maxFov;
    const Vector3 right = rotation * Vector3::Right(), up = rotation * Vector3::Up(), forward = rotation * Vector3::Forward();
    // A corner at view (x, y, depth d) lands at x / (d tan(fov/2) aspect), y / (d tan(fov/2)):
    // each corner asks for a least tan(fov/2), the largest of them frames all.
    float t = std::tan(minFov * engine::kDeg2Rad / 2);
    Vector3 lo = bounds.Min(), hi = bounds.Max();
    for (int i = 0; i < 8; ++i) {
        Vector3 c{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        Vector3 v = c - position;
        float d = Vector3::Dot(v, forward);
        // The divisions by d below need a corner in front of the camera; at zero or negative depth
        // they would blow up or flip sides.
        if (d <= 1e-4f) return maxFov;
        float x = Vector3::Dot(v, right) / (d * aspect), y = Vector3::Dot(v, up) / d;
        // A corner 2 above the axis at depth 10 has y = 0.2; with roomUp 0.76 it asks for t =
        // 0.263, a field of view of about 29.5 degrees.
        t = std::max({t, std::fabs(x) / roomX, y > 0 ? y / roomUp : -y / roomDown});
    }
    return std::clamp(2 * std::atan(t) * engine::kRad2Deg, minFov, maxFov);
}

std::optional<Bounds> LevelBounds(const engine::Entity& level) {
    // Inverted limits, so the first point replaces both; they mean nothing until Collect sets any.
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    bool any = false;
    Collect(level, lo, hi, any);
    if (!any) return std::nullopt;
    return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

FramingBands LevelFraming::Bands(Vector2 screen) const {
    // Reference units to pixels as the UI draws them; without a UI, the reference height fills the screen.
    float scale = scaler ? scaler->ComputeScaleFactor(screen) : screen.y / 1920;
    return {topBand * scale, bottomBand * scale, sideMargin * scale};
}

void LevelFraming::Apply() {
    Vector2 screen{static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
    if (screen.x <= 0 || screen.y <= 0) return;
    engine::Camera* cam = camera.get();
    if (!cam || cam->orthographic) return;

    LevelControl* level = gamePlay ? gamePlay->levelCurrent : nullptr;
    int id = level && level->entity() ? level->entity()->ObjectId() : 0;
    if (id != m_LevelId || !id) {
        m_LevelId = id;
        auto b = level && level->entity() ? LevelBounds(*level->entity()) : std::nullopt;
        m_Bounds = b ? *b : Bounds{{0, 0.5f, 0}, {0, 0.5f, 0}};
    }
    Bounds b = m_Bounds;
    b.extents.x = std::max(b.extents.x, minimumExtent.x / 2);
    b.extents.z = std::max(b.extents.z, minimumExtent.y / 2);

    // Framed from the pose the level-start move ends in, so that move still reads as a move in.
    engine::Transform& t = cam->transform();
    Vector3 local = t.pos();
    local.z = framedLocalZ;
    Vector3 position = t.parent() ? t.parent()->ToWorld(local) : local;
    engine::Rect px = cam->pixelRect();
    cam->fieldOfView = FitFieldOfView(position, t.rotation(), b, {px.width, px.height}, Bands(screen));
    if (sameEye) sameEye->fieldOfView = cam->fieldOfView;
}

}  // namespace Tarn
