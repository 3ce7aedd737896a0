#pragma once
// Small geometry helpers of the puzzle.
#include <string>

#include "engine/core/Math.h"

namespace engine {
class Camera;
class Transform;
class UiRect;
}  // namespace engine

struct Constant {
    // (to - from) / |to - from|; zero when the points coincide.
    static engine::Vector3 GetDirection(engine::Vector3 from, engine::Vector3 to);
    static engine::Vector2 GetDirection(engine::Vector2 from, engine::Vector2 to);
    // Screen point of the transform's world position seen by cam.
    static engine::Vector3 GetObjectGameScreenPos(const engine::Camera& cam, const engine::Transform& transform);
    // The point of parentRectT's local space under screenPos, as seen by the UI camera.
    static engine::Vector2 ScreenPosToLocalPos(const engine::Camera* uiCam, const engine::UiRect& parentRectT,
                                               engine::Vector2 screenPos);
    // "(x, y, z)" with two decimals, for log lines.
    static std::string VectorText(engine::Vector3 v);
};
