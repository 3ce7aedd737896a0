#pragma once
// Cameras: perspective or orthographic projection of the world onto the screen. Screen points are
// pixels with the origin at the bottom left and y up; their z is the distance in world units in
// front of the camera (along its forward axis). Viewport points are the same in 0..1 of the
// camera's rectangle.
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/world/Physics.h"

namespace engine {

// The size of the window or device screen in pixels; the front end sets it. Default 1080×1920.
struct Screen {
    static int width();
    static int height();
    static void SetResolution(int width, int height);
};

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    bool orthographic = false;
    float fieldOfView = 60.0f;      // vertical, degrees (perspective)
    float orthographicSize = 5.0f;  // half the view height in world units (orthographic)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Rect rect{0, 0, 1, 1};  // normalised part of the screen this camera draws to
    float depth = 0;        // drawing order: lower first
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    int drawMask = LayerSet::kEverything;

    // Pixel rectangle on the screen and its width / height.
    Rect pixelRect() const;
    float aspect() const;

    // View space looks down −z (the usual graphics convention); clip space z is −1..1.
    Mat4 worldToCameraMatrix() const;
    Mat4 cameraToWorldMatrix() const;
    Mat4 projectionMatrix() const;

    Vector3 ProjectToScreen(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;  // screen.z = distance in front of the camera
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // Ray from the near plane through a screen point (the camera's forward for orthographic).
    Ray RayThroughScreen(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    // The first enabled camera, in scene order, whose object has the tag "MainCamera"; or null.
    static Camera* main();
    // Enabled cameras of the current runtime sorted by depth (stable in scene order).
    static std::vector<Camera*> allCameras();
};

}  // namespace engine
