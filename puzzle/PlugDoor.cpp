#include "puzzle/PlugDoor.h"

// Placeholder bodies; replaced by the real behaviour.
void PlugDoor::TogPlugDoor(std::function<void()>) {}
void PlugDoor::TogPlugDoor(StatePlug, std::function<void()>) {}
void PlugDoor::CheckSliding(std::function<void()>) {}
void PlugDoor::MovePlug(engine::Vector3) {}
void PlugDoor::SetMaterialLock(bool) {}
void PlugDoor::ShakePlug() {}
void PlugDoor::AddLockPlug() {}
void PlugDoor::InitArrow() {}
void PlugDoor::SetTypePlug() {}
void PlugDoor::SetPositionMax() {}
void PlugDoor::SetSizeClick() {}
engine::Vector3 PlugDoor::GetTouchPoint() { return {}; }
void PlugDoor::On_SwipeStart(const engine::Gesture&) {}
void PlugDoor::On_Swipe(const engine::Gesture&) {}
void PlugDoor::On_SwipeEnd(const engine::Gesture&) {}
void PlugDoor::Start() {}
void PlugDoor::OnEnable() {}
void PlugDoor::OnDisable() {}
void PlugDoor::OnDestroy() {}
void PlugDoor::OnPointerDown(const engine::PointerEventData&) {}
