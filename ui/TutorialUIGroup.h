#pragma once
// The tutorial hand of the first level: two pulsing rings and a tapping hand, kept over a plug.
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "framework/BaseBehaviourAccessors.h"

namespace engine {
class Entity;
class Image;
class Transform;
class UiRect;
}  // namespace engine

namespace Tarn {

class TutorialUIGroup : public _BaseBehaviour {
public:
    engine::Image* roundSmall = nullptr;
    engine::Image* roundBig = nullptr;
    engine::Image* handView = nullptr;
    engine::UiRect* handTrans = nullptr;  // placed over the plug

    static constexpr float ROUND_TIME = 0.2f;       // seconds per ring pulse
    static constexpr float HAND_DELAY = 0.14f;      // seconds before the hand taps
    static constexpr float HAND_TIME = 0.14f;       // seconds per hand tap
    static constexpr float HAND_OFFSET_UP = 20.0f;  // canvas units above the plug

    // Starts the two endless pulse sequences, replacing the ones of an earlier call.
    void DoAnimTutorial();
    void StopAnimTutorial();
    // Keeps handTrans over target (its screen point moves while the camera flies in).
    void PlaceOver(engine::Transform* target);
    engine::Entity* Target() const { return m_Target.get(); }

    void LateUpdate() override;

private:
    void Place();
    engine::Sequence m_Rounds;
    engine::Sequence m_Hand;
    engine::Ref<engine::Entity> m_Target;
};

}  // namespace Tarn
