#pragma once
// Pointer-down notifications on scene colliders: when a finger (or the left mouse button) goes
// down, a ray is cast from a camera through the pointer and every active, enabled component of the
// hit collider's object gets OnPointerDown. A press that lands on the interface is not cast.
#include "engine/core/Object.h"
#include "engine/world/Camera.h"
#include "engine/world/Physics.h"

namespace engine {

class Runtime;

struct PointerEventData {
    int pointerId = 0;      // finger id; -1 for the mouse when it is not seen as a touch
    Vector2 position;       // current screen position
    Vector2 pressPosition;  // where the pointer went down
    Vector2 delta;
    RaycastHit hit;         // the collider under the pointer when it went down
    Ref<Camera> camera;     // the camera that cast the ray
};

// `rt.Service<PointerEventSystem>()`; runs in FramePhase::Input right after the input system.
class PointerEventSystem {
public:
    explicit PointerEventSystem(Runtime& rt);
    ~PointerEventSystem();
    PointerEventSystem(const PointerEventSystem&) = delete;
    PointerEventSystem& operator=(const PointerEventSystem&) = delete;

    bool enabled = true;
    Ref<Camera> camera;                   // none: Camera::main() at each press
    int eventMask = LayerSet::kEverything;  // further limited by the camera's culling mask
    float maxDistance = kInfinity;        // further limited by the camera's far − near
    QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide;

    // Casts for one pointer press and delivers OnPointerDown; true when something was hit.
    bool PointerDown(int pointerId, Vector2 screenPosition);
    // Reads this frame's presses from the input system (the runtime's input hook calls it).
    void Update();

    // The last press that hit something (for inspection and tests).
    const PointerEventData& lastPress() const { return m_Last; }

private:
    Runtime& m_Runtime;
    int m_Hook = 0;
    PointerEventData m_Last;
};

}  // namespace engine
