#include "puzzle/Constant.h"

// Placeholder bodies; replaced by the real behaviour.
engine::Vector3 Constant::GetDirection(engine::Vector3 from, engine::Vector3 to) { return (to - from).Normalized(); }
engine::Vector2 Constant::GetDirection(engine::Vector2, engine::Vector2) { return {}; }
engine::Vector3 Constant::GetObjectGameScreenPos(const engine::Camera&, const engine::Transform&) { return {}; }
engine::Vector2 Constant::ScreenPosToLocalPos(const engine::Camera*, const engine::RectTransform&, engine::Vector2) {
    return {};
}
