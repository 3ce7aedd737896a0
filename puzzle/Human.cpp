#include "puzzle/Human.h"

// Placeholder bodies; replaced by the real behaviour.
void Human::set_isRun(bool) {}
void Human::SetAnimIdle() {}
void Human::SetDesPoint(engine::Vector3) {}
bool Human::CheckPath(engine::Vector3) { return false; }
void Human::DancingWin() {}
void Human::GetMesh() {}
void Human::SetMaterial(const engine::MaterialRef&) {}
void Human::SetColorParticle(engine::Color) {}
void Human::SetHumanFlip(bool) {}
void Human::ShowEffectAttacked(engine::MaterialRef, float) {}
engine::NavMeshAgent* Human::agent() { return nullptr; }
void Human::Start() {}
