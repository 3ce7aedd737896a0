/*
 * Turns a single finger's touch into the drag of one plug door. A touch that begins on a door
 * picks it by raycast, later frames feed it the finger's position in UI world space, and the lift
 * hands over to the door's sliding check, whose callback lets the crowd run. The members carry the
 * drag from frame to frame, so Update depends on what earlier frames left in them.
 */
#include "puzzle/TouchPlugDoor.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"
#include "framework/BaseBehaviourAccessors.h"
#include "puzzle/Constant.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/PlugDoor.h"

namespace {

// A screen point (x, y, 0) as a world point of the UI camera.
engine::Vector3 UiWorldPoint(engine::Vector3 screen) {
    auto* gp = Tarn::_BaseBehaviour::GamePlay();
    if (gp && gp->cameraViewUi) return gp->cameraViewUi->ScreenToWorldPoint(screen);
    return screen;
}

}  // namespace

void TouchPlugDoor::SetCanTouch() {
    if (auto* gp = Tarn::_BaseBehaviour::GamePlay()) gp->SetMoveNormal();
}

void TouchPlugDoor::Update() {
    if (!isDragEnabled || !isCanTouch) return;
    const auto& touches = engine::Input::touches();
    if (!touches.empty()) {
        // With two or more fingers both flags go false, so no drag starts or ends, while the
        // position still follows the first touch and a held door keeps moving.
        const bool one = touches.size() == 1;
        // A touch that began on a button, the banner, an ad or a popup is not the field's.
        m_IsInputBegan = one && touches[0].stage == engine::TouchStage::Began && !touches[0].onInterface;
        m_IsInputEnded = one && touches[0].stage == engine::TouchStage::Ended;
        m_InputPositionCurrent = {touches[0].position.x, touches[0].position.y, 0};
    }
    if (m_IsInputBegan && cameraView) {
        engine::Ray ray = cameraView->RayThroughScreen(m_InputPositionCurrent);
        if (engine::Physics::Raycast(ray, raycastHit, 100.0f, layerPlug)) {
            engine::Entity* hit = raycastHit.entity();
            // The collider may sit on a child of the door, so the search climbs from the hit
            // entity; a hit without a PlugDoor above it starts nothing.
            PlugDoor* door = hit ? hit->FindUpward<PlugDoor>() : nullptr;
            if (door) {
                plugDoorCurent = door;
                m_IstouchBegan = isHolding = true;
                door->positonStart = UiWorldPoint(m_InputPositionCurrent);
                door->positonFistMove = door->transform().position();
                engine::Log::Info("Touch Start:" + Constant::VectorText(door->positonStart));
            }
        }
    }
    if (!m_IstouchBegan) return;
    if (isHolding && plugDoorCurent) plugDoorCurent->MovePlug(UiWorldPoint(m_InputPositionCurrent));
    if (m_IsInputEnded && plugDoorCurent) {
        engine::Log::Info("Touch End:");
        // Closes the gate before the sliding check, so no second drag can start while it runs;
        // nothing here opens it again.
        isCanTouch = false;
        m_IstouchBegan = isHolding = false;
        engine::Ref<TouchPlugDoor> self(this);
        PlugDoor* door = plugDoorCurent;
        door->CheckSliding([self, door] {
            if (!self) return;
            if (auto* gp = Tarn::_BaseBehaviour::GamePlay()) gp->CheckCrowdRun(door);
            self->plugDoorCurent = nullptr;
        });
    }
}
