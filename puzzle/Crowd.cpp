#include "puzzle/Crowd.h"

// Placeholder bodies; replaced by the real behaviour.
engine::Transform* Crowd::SlotParent() const { return parentPositionHuman; }
void Crowd::SetUpHuman() {}
void Crowd::GetAllListposition() {}
void Crowd::CreatHuman() {}
void Crowd::SetColorHuman() {}
void Crowd::SetColorCrowd(ColorHuman c) { colorHumanGroup = c; }
void Crowd::CreateKey() {}
void Crowd::CreateNewHuman() {}
void Crowd::KillHuman(Human*) {}
void Crowd::CollapsePosition(float) {}
void Crowd::MoveKey(engine::Transform*) {}
void Crowd::CreateSpawnEffect(engine::Vector3) {}
void Crowd::CreateKillEnemyEffect(engine::Vector3) {}
void Crowd::OnDestroy() {}
