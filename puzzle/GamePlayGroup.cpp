#include "puzzle/GamePlayGroup.h"

#include "engine/core/GameObject.h"

// Placeholder bodies; replaced by the real behaviour.
namespace Tarn {
void GamePlayGroup::LocateGroup() {}
bool GamePlayGroup::IsActive() { return gameObject() && gameObject()->activeSelf(); }
void GamePlayGroup::BehaviourStart() {}
void GamePlayGroup::GenerateLevel() {}
int GamePlayGroup::ChooseListIndex(int level, int count, bool& isFlip) {
    isFlip = false;
    return level - 1;
}
LevelControl* GamePlayGroup::SpawnLevelObject(int, engine::GameObject*) { return nullptr; }
LevelControl* GamePlayGroup::SpawnLevelFromData(const LevelDataAsset&, engine::GameObject*) { return nullptr; }
engine::GameObject* GamePlayGroup::SpawnLevelObjectFromData(const LevelObject&, engine::GameObject*, engine::GameObject*) {
    return nullptr;
}
void GamePlayGroup::CheckCrowdRun(PlugDoor*) {}
void GamePlayGroup::OneCollapsePositionCrowd() {}
void GamePlayGroup::RebuildNavMesh() {}
void GamePlayGroup::BuildNav() {}
void GamePlayGroup::SetMoveScale() {}
void GamePlayGroup::SetMoveNormal() {}
void GamePlayGroup::OpenWaitDoor() {}
void GamePlayGroup::ConvertColorHuman() {}
void GamePlayGroup::ShowNumberHuman(const InfoCrowd&, const InfoCrowd&, std::function<void()>) {}
void GamePlayGroup::SetPosNumberCrowd(engine::Transform*, engine::RectTransform*) {}
void GamePlayGroup::SetPosUIToObject(engine::Transform*, engine::RectTransform*, engine::Vector2) {}
void GamePlayGroup::SetActiveCameraDoor(bool) {}
}  // namespace Tarn
