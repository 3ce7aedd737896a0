/*
 * Stateless helpers for directions, screen mapping and log text, each working only from its
 * arguments.
 */
#include "puzzle/Constant.h"

#include <cstdio>

#include "engine/core/Entity.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Camera.h"

engine::Vector3 Constant::GetDirection(engine::Vector3 from, engine::Vector3 to) {
    engine::Vector3 d = to - from;
    float len = d.Magnitude();
    // Coinciding points have length 0, and dividing by it would give NaN components; callers get a
    // zero vector and must allow for it.
    return len > 0.0f ? d / len : engine::Vector3{};
}

engine::Vector2 Constant::GetDirection(engine::Vector2 from, engine::Vector2 to) {
    engine::Vector2 d = to - from;
    float len = d.Magnitude();
    return len > 0.0f ? engine::Vector2{d.x / len, d.y / len} : engine::Vector2{};
}

engine::Vector3 Constant::GetObjectGameScreenPos(const engine::Camera& cam, const engine::Transform& transform) {
    return cam.ProjectToScreen(transform.position());
}

engine::Vector2 Constant::ScreenPosToLocalPos(const engine::Camera*, const engine::UiRect& parentRectT,
                                              engine::Vector2 screenPos) {
    // Screen-space canvases: the UI camera does not change the mapping.
    engine::Vector2 local;
    // The converted point comes back through local; any result of the call itself is not examined.
    engine::UiRect::ScreenToLocal(parentRectT, screenPos, local);
    return local;
}

std::string Constant::VectorText(engine::Vector3 v) {
    char buf[96];
    // snprintf stops at the buffer size, so very large components lose the end of the text rather
    // than overrun buf.
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}
