#pragma once
// The sliding bar that blocks a passage; the only thing the player touches during play.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "engine/world/PointerEvents.h"
#include "engine/world/Swipe.h"
#include "engine/world/Physics.h"
#include "framework/BaseBehaviour.h"
#include "puzzle/PuzzleTypes.h"

namespace engine {
class Transform;
class Entity;
class SpriteRenderer;
class MeshDraw;
}  // namespace engine

class PlugDoor : public BaseBehaviour {
public:
    engine::Transform* pointMax01 = nullptr;  // open end marker
    engine::Transform* pointMax02 = nullptr;  // closed end marker
    DirectionPlug directionPlug = DirectionPlug::MoveHorizontal;
    StatePlug statePlug = StatePlug::Close;
    engine::Transform* beginCylinder = nullptr;
    engine::Transform* endCylinder = nullptr;
    engine::SpriteRenderer* iconDirection = nullptr;
    std::array<std::string, 2> spriteDirection;  // [0] closed, [1] open
    float speedArrow = 0.1f;
    std::vector<engine::MeshDraw*> meshPin;
    std::vector<engine::MeshDraw*> meshWall;
    engine::Vector3 positonStart;
    engine::Vector3 positonFistMove;
    engine::Transform* positionOpen = nullptr;
    engine::Transform* positionClose = nullptr;
    bool isLock = false;
    engine::Entity* lockPlug = nullptr;
    engine::Vector3 m_PositionMax01;
    engine::Vector3 m_PositionMax02;
    engine::Vector3 direction;
    std::array<engine::Vector3, 2> path;
    engine::Transform* gameObjecArrow = nullptr;
    engine::TweenHandle tweener;
    std::vector<engine::Transform*> listArrow;
    engine::RaycastHit raycastHit;
    bool SwipeStart = false;
    engine::Vector2 startMousePos;
    float Left = 0, Right = 0, Up = 0, Down = 0;

    void TogPlugDoor(std::function<void()> callBack);
    void TogPlugDoor(StatePlug state, std::function<void()> onCompleted);
    void CheckSliding(std::function<void()> callBack);
    void MovePlug(engine::Vector3 positionMove);
    void SetMaterialLock(bool lockPin);
    void ShakePlug();
    // Feedback for a tap that cannot move the bar now (crowds run) or at all (locked).
    void RefuseNotNow();
    void RefuseLocked();
    void AddLockPlug();
    void InitArrow();
    void SetTypePlug();
    void SetPositionMax();
    void SetSizeClick();
    engine::Vector3 GetTouchPoint();

    void On_SwipeStart(const engine::Gesture& gesture);
    void On_Swipe(const engine::Gesture& gesture);
    void On_SwipeEnd(const engine::Gesture& gesture);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerDown(const engine::PointerEventData& data) override;

    // The medium-impact haptic of a move, on the runtime's device.
    static void PlayHapticMedium();

private:
    void UpdateArrowSprites();
    void StartArrowTween();
    void Subscribe();
    void Unsubscribe();
    void StartSlide(engine::Vector3 target, std::function<void()> onComplete);
    // The accepted-move callback shared by tap and swipe: input back, collapse, crowd check.
    void AfterPlayerMove();

    int m_SwipeSubs[3] = {0, 0, 0};
    engine::TweenHandle m_Shake;
    engine::TweenHandle m_LockPulse;
    engine::TweenHandle m_Slide;
    engine::Vector2 m_PointerScreen;  // screen point of the gesture being handled
};
