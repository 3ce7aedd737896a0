/*
 * Derives each rectangle's size, pivot position and matrix on demand from its anchors and its
 * parent's rectangle, recursing upwards until a root canvas supplies its size and scale from the
 * canvas and screen. Setters write only the anchor fields, so the next query already sees the
 * change; just the parent and canvas links are cached. Hit tests run the matrix backwards, and
 * ApplyToTransform copies the result into the Transform.
 */
#include "engine/ui/UiRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UITree.h"
#include "engine/world/Camera.h"

namespace engine {
namespace {

Canvas* RootCanvasOn(const UiRect& rt) { return rt.rootCanvasHere(); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

Mat4 ParentMatrix(const UiRect& rt) {
    if (auto* p = rt.parentUiRect()) return p->localToWorldMatrix();
    if (auto* pg = rt.entity()->parent()) return pg->transform().localToWorldMatrix();
    return {};
}

}  // namespace

namespace ui_detail {

// Cramer's rule on the matrix's x and y parts. With scale 2 and origin (100, 50), screen (120, 60)
// gives det 4 and local (10, 5).
bool ScreenToLocal(const Mat4& m, Vector2 screen, Vector2& local) {
    float ax = m.at(0, 0), ay = m.at(1, 0);  // local x axis in world
    float bx = m.at(0, 1), by = m.at(1, 1);  // local y axis in world
    float det = ax * by - bx * ay;
    // A zero scale or an edge-on rotation makes the axes parallel or null, and the division below
    // would blow up.
    if (std::fabs(det) < 1e-12f) return false;
    float px = screen.x - m.at(0, 3), py = screen.y - m.at(1, 3);
    local = {(px * by - bx * py) / det, (ax * py - px * ay) / det};
    return true;
}

}  // namespace ui_detail

const UiRect::Links& UiRect::links() const {
    // The cached raw pointers hold only while the structure version stands still. The initial
    // all-ones version forces a lookup on first use.
    if (m_Links.version != Scene::structureVersion()) {
        auto* p = entity()->parent();
        m_Links.parent = p ? p->Get<UiRect>() : nullptr;
        auto* c = entity()->Get<Canvas>();
        m_Links.rootCanvas = c && c->isRootCanvas() ? c : nullptr;
        m_Links.version = Scene::structureVersion();
    }
    return m_Links;
}

UiRect* UiRect::parentUiRect() const { return links().parent; }

Canvas* UiRect::rootCanvasHere() const { return links().rootCanvas; }

Rect UiRect::parentRect() const {
    auto* p = parentUiRect();
    return p ? p->rect() : Rect{};
}

Vector2 UiRect::size() const {
    if (auto* c = RootCanvasOn(*this)) return c->canvasSize();
    Rect p = parentRect();
    // A parent 400 wide with anchors 0.25 and 0.75 and an offset of 20 gives 220. With equal
    // anchors the size is sizeOffset itself.
    return {p.width * (anchorHi.x - anchorLo.x) + sizeOffset.x, p.height * (anchorHi.y - anchorLo.y) + sizeOffset.y};
}

Rect UiRect::rect() const {
    Vector2 s = size();
    // A root canvas ignores its pivot field, matching its matrix, which puts the local origin at
    // the screen centre.
    Vector2 pv = RootCanvasOn(*this) ? Vector2{0.5f, 0.5f} : pivot;
    return {-pv.x * s.x, -pv.y * s.y, s.x, s.y};
}

Vector2 UiRect::localPivotPosition() const {
    if (RootCanvasOn(*this)) {
        Vector2 screen = UIScreen::size();
        return screen * 0.5f;
    }
    Rect p = parentRect();
    // The reference point lies between the anchors at the pivot's fraction. For a centred parent
    // 400 wide (p.x = -200), anchors 0 to 1 and pivot 0.25 give -100.
    Vector2 ref{p.x + p.width * Lerp(anchorLo.x, anchorHi.x, pivot.x),
                p.y + p.height * Lerp(anchorLo.y, anchorHi.y, pivot.y)};
    return ref + anchorPos;
}

Rect UiRect::rectInParentSpace() const {
    Vector2 pp = localPivotPosition();
    Rect r = rect();
    return {pp.x + r.x, pp.y + r.y, r.width, r.height};
}

void UiRect::SetCornerLo(Vector2 v) {
    Vector2 d = v - cornerLo();
    // Shrinking by d while shifting the pivot by its remaining share keeps the upper-right corner
    // fixed. With pivot 0.5 and d = 10, size drops 10 and the pivot moves 5.
    sizeOffset -= d;
    anchorPos += Vector2{d.x * (1 - pivot.x), d.y * (1 - pivot.y)};
}

void UiRect::SetCornerHi(Vector2 v) {
    Vector2 d = v - cornerHi();
    sizeOffset += d;
    anchorPos += Vector2{d.x * pivot.x, d.y * pivot.y};
}

void UiRect::SetSizeAlong(Axis axis, float s) {
    Rect p = parentRect();
    // Uses the parent's size at this moment, so between spread anchors the result still changes
    // when the parent is resized later.
    if (axis == Axis::Horizontal) sizeOffset.x = s - p.width * (anchorHi.x - anchorLo.x);
    else sizeOffset.y = s - p.height * (anchorHi.y - anchorLo.y);
}

void UiRect::PinToEdge(Edge edge, float inset, float s) {
    bool horizontal = edge == Edge::Left || edge == Edge::Right;
    bool fromMax = edge == Edge::Right || edge == Edge::Top;
    float anchor = fromMax ? 1.0f : 0.0f;
    if (horizontal) {
        anchorLo.x = anchorHi.x = anchor;
        sizeOffset.x = s;
        // Right edge, inset 10, size 100, pivot 0.5: the pivot lands at -60, so the far side ends
        // 10 inside the parent.
        anchorPos.x = fromMax ? -inset - s * (1 - pivot.x) : inset + s * pivot.x;
    } else {
        anchorLo.y = anchorHi.y = anchor;
        sizeOffset.y = s;
        anchorPos.y = fromMax ? -inset - s * (1 - pivot.y) : inset + s * pivot.y;
    }
}

void UiRect::Stretch(float left, float bottom, float right, float top) {
    anchorLo = {0, 0};
    anchorHi = {1, 1};
    sizeOffset = {-(left + right), -(bottom + top)};
    // Chosen so cornerLo is (left, bottom) and cornerHi is (-right, -top). Left 10, right 30,
    // pivot 0.5 give size offset -40 and position -10.
    anchorPos = {left - (left + right) * pivot.x, bottom - (bottom + top) * pivot.y};
}

Mat4 UiRect::localToWorldMatrix() const {
    if (auto* c = RootCanvasOn(*this)) {
        float s = c->effectiveScaleFactor();
        Vector2 centre = UIScreen::size() * 0.5f;
        return Mat4::TRS({centre.x, centre.y, 0}, Quaternion::Identity(), {s, s, 1});
    }
    Vector2 pp = localPivotPosition();
    const Transform& t = transform();
    // Only z, rotation and scale come from the Transform; x and y come from the anchors, so a
    // stale Transform position does no harm here.
    return ParentMatrix(*this) * Mat4::TRS({pp.x, pp.y, t.pos().z}, t.rot(), t.scale());
}

Vector3 UiRect::position() const { return localToWorldMatrix().MulPoint({0, 0, 0}); }

void UiRect::set_position(Vector3 world) {
    if (RootCanvasOn(*this)) return;  // a root canvas covers the screen
    Vector2 local;
    // Under a collapsed parent no local point exists, so anchorPos stays as it was.
    if (!ui_detail::ScreenToLocal(ParentMatrix(*this), {world.x, world.y}, local)) return;
    // Taking anchorPos out leaves the anchor reference point, which does not depend on the old
    // position.
    Vector2 ref = localPivotPosition() - anchorPos;
    anchorPos = local - ref;
}

void UiRect::GetWorldCorners(Vector3 out[4]) const {
    Mat4 m = localToWorldMatrix();
    Rect r = rect();
    out[0] = m.MulPoint({r.x, r.y, 0});
    out[1] = m.MulPoint({r.x, r.y + r.height, 0});
    out[2] = m.MulPoint({r.x + r.width, r.y + r.height, 0});
    out[3] = m.MulPoint({r.x + r.width, r.y, 0});
}

Rect UiRect::screenRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // Rotation or negative scale can make any corner the extreme one, so all four are compared.
    for (auto& p : c) {
        x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void UiRect::ApplyToTransform() {
    Transform& t = transform();
    Vector2 pp = localPivotPosition();
    t.SetPos({pp.x, pp.y, t.pos().z});
    if (auto* c = RootCanvasOn(*this)) {
        float s = c->effectiveScaleFactor();
        t.SetScale({s, s, 1});
        t.SetRot(Quaternion::Identity());
    }
}

// ---- screen conversions ----

bool UiRect::ScreenToLocal(const UiRect& rect, Vector2 screenPoint, Vector2& localPoint) {
    return ui_detail::ScreenToLocal(rect.localToWorldMatrix(), screenPoint, localPoint);
}

bool UiRect::ContainsScreenPoint(const UiRect& rect, Vector2 screenPoint) {
    Vector2 local;
    if (!ScreenToLocal(rect, screenPoint, local)) return false;
    Rect r = rect.rect();
    // Offsets larger than the parent can make a size negative, and an empty rectangle must not be
    // hit on its edges.
    if (r.width <= 0 || r.height <= 0) return false;
    return r.Contains(local);
}

void UiRect::PlaceAtScreenPoint(UiRect& rect, Vector2 screenPoint, Vector2 offset) {
    rect.set_position({screenPoint.x, screenPoint.y, 0});
    // Added after the conversion, so under a canvas scale of 2 with no other scaling, an offset of
    // 20 moves the pivot 40 pixels.
    rect.anchorPos += offset;
}

Vector2 UiRect::ScreenToCanvasPoint(const Canvas& canvas, Vector2 screenPoint) {
    const Canvas* root = canvas.rootCanvas();
    float s = root->effectiveScaleFactor();
    Vector2 centre = UIScreen::size() * 0.5f;
    // On a 1080 x 1920 screen at scale 2, point (740, 1160) is (200, 200) from the centre and
    // becomes (100, 100).
    return (screenPoint - centre) / s;
}

}  // namespace engine
