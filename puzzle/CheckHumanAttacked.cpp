#include "puzzle/CheckHumanAttacked.h"

// Placeholder bodies; replaced by the real behaviour.
void CheckHumanAttacked::InitDataCheck(Human*, Human*, CheckHumanAttacked*, TypeCheckHuman) {}
void CheckHumanAttacked::InitDataCheck(Human*, CheckHumanAttacked*, engine::Vector3, TypeCheckHuman,
                                       std::function<void()>) {}
void CheckHumanAttacked::OnTriggerEnter(engine::Collider&) {}
