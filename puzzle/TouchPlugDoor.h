#pragma once
// The level's touch gate for plug doors and the per-frame drag handler.
#include "engine/core/Math.h"
#include "engine/world/Physics.h"
#include "framework/BaseBehaviour.h"
#include "puzzle/PuzzleTypes.h"

namespace engine {
class Camera;
}
class PlugDoor;

class TouchPlugDoor : public BaseBehaviour {
public:
    bool m_IsInputBegan = false;
    bool m_IsInputEnded = false;
    engine::Vector3 m_InputPositionCurrent;
    bool m_IstouchBegan = false;
    bool isHolding = false;
    engine::Camera* cameraView = nullptr;  // scene-set
    engine::RaycastHit raycastHit;
    int layerPlug = 1 << PuzzleLayers::kPlug;  // scene-set
    PlugDoor* plugDoorCurent = nullptr;
    bool isCanTouch = false;
    bool isToggerPlug = false;
    float speedSliding = 0.8f;
    // Whether this build drags plug doors with a finger (one of drag or tap/swipe is enabled).
    bool isDragEnabled = false;

    // Despite its name only resets the time scale to 1.
    void SetCanTouch();

    void Update() override;
};
