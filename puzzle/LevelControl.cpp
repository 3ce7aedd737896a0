#include "puzzle/LevelControl.h"

#include "engine/core/GameObject.h"

// Placeholder bodies; replaced by the real behaviour.
Crowd* LevelControl::EnemyCrowd() const { return nullptr; }
bool LevelControl::IsActive() { return gameObject() && gameObject()->activeSelf(); }
void LevelControl::GetAllCrow() {}
void LevelControl::InitLLevel() {}
void LevelControl::CollapsePositionCrowdGroup(float) {}
void LevelControl::RunCheckCrowd() {}
void LevelControl::ResetColorHuman() {}
void LevelControl::CheckActiveTouch() {}
void LevelControl::SetUndoData(PlugDoor*) {}
void LevelControl::UndoLevel() {}
void LevelControl::DoUndo(int, const Tarn::UndoCrowdData&, std::function<void()>) {}
void LevelControl::MoveKeyToLock(Crowd*) {}
void LevelControl::KillRandomEnemy(int) {}
void LevelControl::AddAlly(int) {}
Crowd* LevelControl::GetCrowdToKill() { return nullptr; }
void LevelControl::ShowWin() {}
void LevelControl::ShowDancer() {}
bool LevelControl::CheckAllHumanGreen() { return false; }
bool LevelControl::CheckAllHumanRed() { return false; }
bool LevelControl::CheckOneCrowdGreen() { return false; }
bool LevelControl::CheckCrowdGreen(int) { return false; }
std::string LevelControl::GetNumberIndex() const { return std::to_string(indexCheck) + "__" + std::to_string(m_NumberActiveTouch); }
std::vector<PlugDoor*> LevelControl::LevelDoorsInHierarchy() const { return plugDoors; }
void LevelControl::InstanCheckHumanAttaced(int) {}
void LevelControl::AddObstacle() {}
void LevelControl::SetActiveDecor() {}
void LevelControl::Dispatch() {}
void LevelControl::LockInput() {}
void LevelControl::LoseSequence() {}
