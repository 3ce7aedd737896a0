#pragma once
// A group of humans of one colour standing in a formation of slots.
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "framework/BaseBehaviour.h"
#include "puzzle/PuzzleTypes.h"

namespace engine {
class Transform;
class Entity;
}  // namespace engine
class Human;

class Crowd : public BaseBehaviour {
public:
    ColorHuman colorHumanGroup = ColorHuman::Green;
    std::vector<Human*> listHuman;
    int numberHuman = 0;
    engine::Transform* parentPositionHuman = nullptr;  // scene-set
    std::vector<engine::Transform*> listPositionHuman;
    // The slot count a "has no slot" warning was last given for: one warning per crowd and count,
    // not one per human of every move.
    mutable int slotWarningFor = -1;
    bool isKey = false;
    engine::Entity* keyCrowd = nullptr;
    engine::Vector3 positionKey;
    int nodeID = 0;
    engine::TweenHandle tweener;

    // The slot parent: parentPositionHuman when set, else the first child.
    engine::Transform* SlotParent() const;

    void SetUpHuman();
    void GetAllListposition();
    void CreatHuman();
    void SetColorHuman();
    void SetColorCrowd(ColorHuman color);
    void CreateKey();
    void CreateNewHuman();
    void KillHuman(Human* human);
    void CollapsePosition(float valueCollapse);
    void MoveKey(engine::Transform* target);
    void CreateSpawnEffect(engine::Vector3 pos);
    void CreateKillEnemyEffect(engine::Vector3 pos);

    void OnDestroy() override;

private:
    // On a mirrored level the crowd mirrors itself back (upright humans); its local x then runs
    // against the level's, so authored crowd-local points are turned back with it.
    bool m_MirroredBack = false;
};
