#pragma once
// The group that owns the play field: cameras, the walkable area, the current level and the touch
// gate of the plugs. Builds every level on "GamePlay.NEW_GAME" (through GameController).
#include <functional>

#include "engine/tween/Tween.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"
#include "level/LevelDataAsset.h"

namespace engine {
class Camera;
class Entity;
class ParticleSystem;
class Transform;
class WalkSurface;
class UiRect;
}  // namespace engine
class LevelControl;
class TouchPlugDoor;
class PlugDoor;
struct InfoCrowd;

namespace Tarn {

class GamePlayGroup : public _BaseBehaviour, public IGroup, public IEventStart {
public:
    engine::Camera* cameraViewMap = nullptr;
    engine::Camera* cameraViewUi = nullptr;
    engine::Camera* cameraDoor = nullptr;
    LevelControl* levelCurrent = nullptr;
    TouchPlugDoor* touchPlug = nullptr;
    engine::WalkSurface* surfaces = nullptr;
    engine::Entity* effectWin = nullptr;
    engine::ParticleSystem* effectLose = nullptr;  // played when a level is lost
    bool creatFormDatas = true;
    PlugDoor* waitOpenDoor = nullptr;
    bool isBlockUi = false;
    bool isBlockChangeColor = false;
    float sizeRadius = 0.2f;
    engine::Entity* swipeInput = nullptr;
    engine::TweenHandle tween;
    bool isOnebuild = true;
    bool isOneCollapse = true;
    engine::TweenHandle sequenceText;

    // Observation for tools and tests: the level-list index of the level generated last, crowd-run
    // checks and number displays run so far, and the two numbers shown last.
    int levelIndex = -1;
    int crowdRunCheckCount = 0;
    int numberShowCount = 0;
    int lastNumberBegin = 0;
    int lastNumberEnd = 0;

    void LocateGroup() override;
    bool IsActive() override;
    void BehaviourStart() override;

    void GenerateLevel();
    // 0-based list index for the player's level (looping from the 17th level, mirrored on
    // alternate passes); sets isFlip. Lists of 16 levels or fewer loop over the whole list.
    static int ChooseListIndex(int level, int count, bool& isFlip);
    LevelControl* SpawnLevelObject(int levelId, engine::Entity* parent);
    LevelControl* SpawnLevelFromData(const LevelDataAsset& levelData, engine::Entity* parent);
    engine::Entity* SpawnLevelObjectFromData(const LevelObject& objData, engine::Entity* parent,
                                                 engine::Entity* syncObj);
    void CheckCrowdRun(PlugDoor* openedDoor);
    void OneCollapsePositionCrowd();
    void RebuildNavMesh();
    void BuildNav();
    void FitSurfaceToLevel();
    void SetMoveScale();
    void SetMoveNormal();
    void OpenWaitDoor();
    void ConvertColorHuman();
    void ShowNumberHuman(const InfoCrowd& humanBegin, const InfoCrowd& humanEnd, std::function<void()> callBack);
    void SetPosNumberCrowd(engine::Transform* node, engine::UiRect* label);
    void SetPosUIToObject(engine::Transform* node, engine::UiRect* label, engine::Vector2 delta);
    void SetActiveCameraDoor(bool isActive);

private:
    engine::Vector2 m_DefaultSurfaceSize{0, 0};  // the scene's own size, kept as the least area
};

}  // namespace Tarn
