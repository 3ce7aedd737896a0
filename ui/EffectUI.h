#pragma once
// Shows and hides a UI object: at once, or by fading its canvas group. An object may carry one
// effect per direction (the last one of a direction wins); an object without one is switched at
// once. Effects run as tween sequences named by EffectID, so a new show or hide of the object
// stops the one still running instead of fighting it.
#include <string>

#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "framework/BaseBehaviourAccessors.h"

namespace engine {
class Entity;
}  // namespace engine

namespace Tarn {

class EffectUI : public _BaseBehaviour {
public:
    enum class ActionType { SHOW = 0, HIDE = 1 };
    enum class EffectType { INSTANTLY = 0, GROUP_CANVAS_FADE = 1 };

    ActionType action = ActionType::SHOW;           // which direction this effect serves
    EffectType effect = EffectType::INSTANTLY;      // how it is played
    engine::Ease ease = engine::Ease::InQuad;       // easing of the fade
    float time = 0.3f;                              // fade duration, seconds

    // "EffectUI_" + SHOW or HIDE + the instance number of the object, e.g. "EffectUI_HIDE42".
    std::string EffectID() const;
    static std::string EffectID(ActionType action, const engine::Entity* object);
    static const char* ActionName(ActionType action);

    // Plays the object's last effect of that direction, or switches the object at once.
    static void DoShowHide(engine::Entity* object, bool isShow);
    void DoShowHide(bool isShow);
    // Stops the object's running effects (both directions) without completing them, switches it
    // on, and returns a new empty sequence named EffectID.
    engine::Sequence SetUpEffect();
    // Sets the canvas group's opacity to from (adding the group if the object has none) and
    // tweens it to `to`.
    engine::Tween GroupCanvasFade(float from, float to, float time, engine::Ease ease);
    // For authoring: plays this effect on its own object.
    void TestEffect() { DoShowHide(entity(), action == ActionType::SHOW); }

    // Stops the show and hide effects running on the object, without completing them.
    static void StopEffects(const engine::Entity* object);
};

}  // namespace Tarn
