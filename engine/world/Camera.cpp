/*
 * Maps points between world, viewport and screen space for a camera, and looks up the enabled
 * cameras of the current runtime. The screen size is shared by all cameras; pixelRect scales each
 * camera's rect by it, and aspect, the projection and the viewport conversions build on that.
 * World and screen points convert by way of viewport space, with z carrying the distance in front
 * of the camera throughout. Nothing is cached, so a new resolution or transform shows in the next
 * call.
 */
#include "engine/world/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"

namespace engine {
namespace {
int g_ScreenWidth = 1080;
int g_ScreenHeight = 1920;
}  // namespace

int Screen::width() { return g_ScreenWidth; }
int Screen::height() { return g_ScreenHeight; }
void Screen::SetResolution(int width, int height) {
    g_ScreenWidth = std::max(1, width);
    g_ScreenHeight = std::max(1, height);
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Both edges are clamped, not the width, so a rect hanging off the screen is cut: x = -0.5
    // with width 1 gives edges 0 and 0.5, the left half of the screen.
    float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    // An empty rectangle gives 1, so the projection doesn't divide by zero height.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Mat4 Camera::cameraToWorldMatrix() const {
    // Unscaled camera pose with z flipped, so view space looks down −z.
    Mat4 m = Mat4::TRS(transform().position(), transform().rotation(), Vector3::One());
    for (int r = 0; r < 3; ++r) m.at(r, 2) = -m.at(r, 2);
    return m;
}

Mat4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().Inverse(); }

Mat4 Camera::projectionMatrix() const {
    Mat4 p;
    float n = nearClipPlane, f = farClipPlane, a = aspect();
    for (float& v : p.m) v = 0;
    if (orthographic) {
        // Half height t and half width r: a size of 5 at aspect 0.5 shows 10 units by 5.
        float t = orthographicSize, r = t * a;
        p.at(0, 0) = 1 / r;
        p.at(1, 1) = 1 / t;
        p.at(2, 2) = -2 / (f - n);
        p.at(2, 3) = -(f + n) / (f - n);
        p.at(3, 3) = 1;
    } else {
        float c = 1.0f / std::tan(fieldOfView * kDeg2Rad * 0.5f);
        p.at(0, 0) = c / a;
        p.at(1, 1) = c;
        p.at(2, 2) = -(f + n) / (f - n);
        // Together with the row above and w = -z, this sends z = -n to -1 and z = -f to 1 after
        // the divide by w.
        p.at(2, 3) = -2 * f * n / (f - n);
        p.at(3, 2) = -1;
    }
    return p;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 v = worldToCameraMatrix().MulPoint(world);
    float dist = -v.z;
    float hx, hy;  // half extents of the view at that distance
    if (orthographic) {
        hy = orthographicSize;
    } else {
        // In the camera's own plane the view has no extent to divide by, so the point is reported
        // at the centre.
        if (std::fabs(dist) < 1e-12f) return {0.5f, 0.5f, 0};
        // Behind the camera dist and hy are negative, which mirrors x and y; callers must check
        // the sign of the returned z.
        hy = dist * std::tan(fieldOfView * kDeg2Rad * 0.5f);
    }
    hx = hy * aspect();
    return {0.5f + 0.5f * v.x / hx, 0.5f + 0.5f * v.y / hy, dist};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    float dist = vp.z;
    float hy = orthographic ? orthographicSize : dist * std::tan(fieldOfView * kDeg2Rad * 0.5f);
    float hx = hy * aspect();
    Vector3 v{(vp.x * 2 - 1) * hx, (vp.y * 2 - 1) * hy, -dist};
    return cameraToWorldMatrix().MulPoint(v);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ProjectToScreen(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 vp) const {
    Vector3 nearPoint = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane});
    if (orthographic) return Ray(nearPoint, transform().forward());
    // The direction runs from the eye through the near point, so nearClipPlane must not be zero
    // here.
    return Ray(nearPoint, nearPoint - transform().position());
}

Ray Camera::RayThroughScreen(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

Camera* Camera::main() {
    Runtime* rt = Runtime::Current();
    if (!rt) return nullptr;
    for (Camera* c : rt->scene().FindAll<Camera>())
        if (c->enabled() && c->entity()->tag == "MainCamera") return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    Runtime* rt = Runtime::Current();
    if (!rt) return out;
    for (Camera* c : rt->scene().FindAll<Camera>())
        if (c->enabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

}  // namespace engine
